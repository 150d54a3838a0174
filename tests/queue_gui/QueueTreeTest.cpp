#include "queue/QueueTree.h"
#include "queue/QueueTreeModel.h"

#include "message/SmsRecord.h"
#include "queue/SmsQueue.h"

#include "RomeTime.h"
#include "TempDir.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace quillon;
using test::TempDir;
using Item = QueueView::Item;
using Kind = QueueView::Item::Kind;
using List = SmsQueue::List;
using Position = SmsQueue::Position;

namespace {

SmsRecord message(const std::string& number, int32_t time, const std::string& name = {})
{
    SmsRecord sms;
    sms.recipient.intpref = "39";
    sms.recipient.oppref = "347";
    sms.recipient.numero = number;
    sms.recipient.nome = name;
    sms.sender.nome = "Mario";
    sms.text = "Testo " + number;
    sms.time = time;
    sms.dueTime = time;
    return sms;
}

// A tree over a store in memory (nothing is saved), shown so that clicks land where a user's would.
class QueueTreeTest : public ::testing::Test
{
protected:
    void SetUp() override { test::useRomeTime(); }

    QueueTree& open()
    {
        m_tree = std::make_unique<QueueTree>(m_queue);
        m_tree->resize(420, 600);
        m_tree->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_tree.get()));
        return *m_tree;
    }

    Position queued(const std::string& number, int32_t time) { return m_queue.Add(message(number, time)); }
    Position sent(const std::string& number)
    {
        return m_queue.MoveToArchive(m_queue.Add(message(number, 0)), kNow);
    }

    QModelIndex folder(Kind kind) const { return m_tree->folderIndex(kind); }
    QModelIndex waiting(int row) const { return child(folder(Kind::QueueFolder), row); }
    QModelIndex sentRow(int row) const { return child(folder(Kind::SentFolder), row); }
    QModelIndex child(const QModelIndex& parent, int row) const
    {
        return m_tree->model()->index(row, 0, parent);
    }
    int childCount(const QModelIndex& parent) const { return m_tree->model()->rowCount(parent); }
    static std::string text(const QModelIndex& index) { return index.data().toString().toStdString(); }

    // A point on the row's text.
    QPoint on(const QModelIndex& index) const
    {
        m_tree->scrollTo(index);
        const QRect r = m_tree->visualRect(index);
        return QPoint(r.left() + QueueTree::kPictureSize + 8, r.center().y());
    }
    void click(const QModelIndex& item, Qt::KeyboardModifiers modifiers = {},
               Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(m_tree->viewport(), button, modifiers, on(item));
    }

    std::vector<std::string> selectedTexts() const
    {
        std::vector<std::string> out;
        for (const Item& item : m_tree->SelectedItems()) {
            const QModelIndex row = m_tree->indexOf(item);
            out.push_back(item.kind == Kind::DetailLine ? "line of " + text(row) : text(row));
        }
        return out;
    }

    static constexpr int32_t kNow = 1714636800; // 2 May 2024, 10:00 in Rome
    TempDir m_data;
    SmsQueue m_queue{m_data.path()};
    std::unique_ptr<QueueTree> m_tree;
};

using Texts = std::vector<std::string>;

TEST_F(QueueTreeTest, FoldersItemsDetailLinesAndPictures)
{
    SmsRecord named = message("1111111", kNow + 3600, "Anna");
    named.recipient.cognome = "Bianchi";
    named.header = "Avviso: ";
    const Position anna = m_queue.Add(named);
    const Position asap = queued("2222222", 0);
    const Position disabled = queued("3333333", kNow);
    m_queue.SetState(List::Queue, disabled, SmsRecord::Disabled);
    const Position failedBefore = queued("4444444", kNow);
    m_queue.SetState(List::Queue, failedBefore, SmsRecord::Failed);
    sent("5555555");
    open();

    ASSERT_EQ(childCount(QModelIndex()), 2);
    EXPECT_EQ(text(child(QModelIndex(), 0)), "Messaggi da spedire");
    EXPECT_EQ(text(child(QModelIndex(), 1)), "Messaggi spediti");
    EXPECT_EQ(m_tree->pictureOf(child(QModelIndex(), 0)), QueuePicture::Folder);
    EXPECT_EQ(m_tree->pictureOf(child(QModelIndex(), 1)), QueuePicture::Folder);
    EXPECT_EQ(m_tree->objectName(), "c1045");

    // By time: the one without a time first, the two due now, then the one in an hour.
    ASSERT_EQ(childCount(folder(Kind::QueueFolder)), 4);
    EXPECT_EQ(m_tree->itemOf(waiting(0)), (Item{Kind::QueueMessage, asap}));
    EXPECT_EQ(m_tree->itemOf(waiting(1)), (Item{Kind::QueueMessage, disabled}));
    EXPECT_EQ(m_tree->itemOf(waiting(2)), (Item{Kind::QueueMessage, failedBefore}));
    EXPECT_EQ(m_tree->itemOf(waiting(3)), (Item{Kind::QueueMessage, anna}));
    EXPECT_EQ(m_tree->pictureOf(waiting(0)), QueuePicture::Waiting);
    EXPECT_EQ(m_tree->pictureOf(waiting(1)), QueuePicture::Disabled);
    EXPECT_EQ(m_tree->pictureOf(waiting(2)), QueuePicture::Disabled);
    EXPECT_EQ(m_tree->pictureOf(waiting(3)), QueuePicture::WaitingWithTime);
    EXPECT_EQ(m_tree->pictureOf(sentRow(0)), QueuePicture::Sent);

    const QModelIndex item = waiting(3);
    EXPECT_EQ(text(item), "Anna Bianchi");
    // The detail lines come when the message is first opened.
    EXPECT_EQ(childCount(item), 0);
    m_tree->setExpanded(item, true);
    ASSERT_EQ(childCount(item), 6);
    const char* lines[] = {"11:00 02-05-2024", "+39-347-1111111", "Mario",
                           "Avviso: ",         "Testo 1111111",   "> Nessuna firma <"};
    const std::optional<QueuePicture> pictures[] = {QueuePicture::TimeLine,
                                                    QueuePicture::NumberLine,
                                                    QueuePicture::SenderLine,
                                                    std::nullopt,
                                                    std::nullopt,
                                                    std::nullopt};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(text(child(item, i)), lines[i]) << i;
        EXPECT_EQ(m_tree->pictureOf(child(item, i)), pictures[i]) << i;
        EXPECT_EQ(m_tree->itemOf(child(item, i)), (Item{Kind::DetailLine, anna})) << i;
    }
    EXPECT_EQ(text(waiting(0)), "+39-347-2222222");
    m_tree->setExpanded(waiting(0), true);
    EXPECT_EQ(text(child(waiting(0), 0)), "Invia appena possibile");
    EXPECT_EQ(text(child(waiting(0), 3)), "> Nessuna intestazione <");
}

// A sent message whose route gave references shows them below its six lines; one without shows nothing
// more.
TEST_F(QueueTreeTest, TheReferencesOfASentMessageAreADetailLineOfTheirOwn)
{
    const auto withReferences = [&](const std::string& number, const std::vector<std::string>& references) {
        const Position pos = sent(number);
        EXPECT_TRUE(m_queue.References().Add(*m_queue.Copy(List::Archive, pos), "Prova", references));
    };
    withReferences("5000001", {"F12"});
    withReferences("5000002", {"F12", "F13"});
    sent("5000003");
    open();

    // Newest first; each message's lines, the one of the references found by its text.
    const std::pair<const char*, std::optional<std::string>> expected[] = {
        {"+39-347-5000003", std::nullopt},
        {"+39-347-5000002", "Identificativi: F12, F13"},
        {"+39-347-5000001", "Identificativo: F12"},
    };
    for (int row = 0; row < 3; ++row) {
        const auto& [number, line] = expected[row];
        SCOPED_TRACE(number);
        const QModelIndex item = sentRow(row);
        ASSERT_EQ(text(item), number);
        m_tree->setExpanded(item, true);
        std::vector<int> found;
        for (int i = 0; i < childCount(item); ++i)
            if (text(child(item, i)).rfind("Identificativ", 0) == 0)
                found.push_back(i);
        EXPECT_EQ(text(child(item, 1)), number);
        EXPECT_EQ(m_tree->pictureOf(child(item, 0)), QueuePicture::TimeLine);
        if (!line) {
            EXPECT_EQ(childCount(item), 6);
            EXPECT_TRUE(found.empty());
            continue;
        }
        ASSERT_EQ(childCount(item), 7);
        ASSERT_EQ(found, std::vector<int>{6});
        EXPECT_EQ(text(child(item, 6)), *line);
        EXPECT_EQ(m_tree->pictureOf(child(item, 6)), std::nullopt);
    }
}

// Reports that come while a sent message is open show at once, below its ids: on the way while some
// parts are unconfirmed, delivered once all are (with the last part's time), not delivered with why.
TEST_F(QueueTreeTest, DeliveryReportsShowAsTheyCome)
{
    const Position pos = sent("5100001");
    const SmsRecord sms = *m_queue.Copy(List::Archive, pos);
    ASSERT_TRUE(m_queue.References().Add(sms, "Modem GSM", {"41", "42"}));
    const Position other = sent("5100002");
    ASSERT_TRUE(m_queue.References().Add(*m_queue.Copy(List::Archive, other), "Modem GSM", {"43"}));
    open();
    const QModelIndex item = sentRow(1);
    ASSERT_EQ(text(item), "+39-347-5100001");
    m_tree->setExpanded(item, true);
    ASSERT_EQ(childCount(item), 7);

    const auto report = [&](const char* reference, DeliveryReport::State state, int64_t time,
                            const char* why) {
        ASSERT_TRUE(m_queue.References().AddReport("Modem GSM", {reference, state, time, why}));
        m_tree->treeModel().RefreshRouteLines();
    };
    // 5 March 2024 at 14:07 in Rome.
    report("41", DeliveryReport::State::Delivered, 1709644020, "");
    ASSERT_EQ(childCount(item), 8);
    EXPECT_EQ(text(child(item, 7)), "In attesa della conferma di consegna");
    report("42", DeliveryReport::State::Delivered, 1709644080, "");
    EXPECT_EQ(text(child(item, 7)), "Consegnato il 14:08 05-03-2024");
    EXPECT_EQ(text(child(item, 6)), "Identificativi: 41, 42");

    const QModelIndex second = sentRow(0);
    m_tree->setExpanded(second, true);
    report("43", DeliveryReport::State::Failed, 1709644080, "numero inesistente");
    ASSERT_EQ(childCount(second), 8);
    EXPECT_EQ(text(child(second, 7)), "Non consegnato: numero inesistente");
}

TEST_F(QueueTreeTest, NewWaitingItemsAreSortedInAndNewSentItemsGoOnTop)
{
    queued("1000010", kNow + 600);
    queued("1000020", kNow + 1200);
    sent("2000001");
    open();
    // A selection and an open item survive the sorting.
    click(waiting(1));
    m_tree->setExpanded(waiting(0), true);

    const Position early = queued("1000005", kNow + 300);
    m_tree->ShowQueued(early);
    const Position asap = queued("1000000", 0);
    m_tree->ShowQueued(asap);
    const Position late = queued("1000030", kNow + 1800);
    m_tree->ShowQueued(late);

    Texts order;
    for (const Item& item : m_tree->FolderMessages(Kind::QueueFolder))
        order.push_back(text(m_tree->indexOf(item)));
    EXPECT_EQ(order, (Texts{"+39-347-1000000", "+39-347-1000005", "+39-347-1000010", "+39-347-1000020",
                            "+39-347-1000030"}));
    EXPECT_EQ(selectedTexts(), Texts{"+39-347-1000020"});
    EXPECT_EQ(text(m_tree->currentIndex()), "+39-347-1000020");
    EXPECT_TRUE(m_tree->isExpanded(waiting(2)));

    // Archived: it leaves the waiting folder and tops the sent one.
    const Position archived = m_queue.MoveToArchive(early, kNow);
    m_tree->RemoveMessage(List::Queue, early);
    m_tree->ShowSent(archived);
    EXPECT_EQ(childCount(folder(Kind::QueueFolder)), 4);
    EXPECT_EQ(text(sentRow(0)), "+39-347-1000005");
    EXPECT_EQ(text(sentRow(1)), "+39-347-2000001");
    EXPECT_EQ(m_tree->NextInFolder(m_tree->itemOf(sentRow(0))), m_tree->itemOf(sentRow(1)));
    EXPECT_EQ(m_tree->NextInFolder(m_tree->itemOf(sentRow(1))).kind, Kind::None);
}

TEST_F(QueueTreeTest, CtrlClickStaysWithinOneFolder)
{
    queued("1000001", 0);
    queued("1000002", 0);
    queued("1000003", 0);
    sent("2000001");
    sent("2000002");
    open();
    m_tree->setExpanded(waiting(0), true);

    click(waiting(0));
    click(waiting(2), Qt::ControlModifier);
    EXPECT_EQ(selectedTexts(), (Texts{"+39-347-1000001", "+39-347-1000003"}));
    // A second Ctrl+click takes it out again.
    click(waiting(2), Qt::ControlModifier);
    EXPECT_EQ(selectedTexts(), Texts{"+39-347-1000001"});
    click(waiting(1), Qt::ControlModifier);
    EXPECT_EQ(selectedTexts(), (Texts{"+39-347-1000001", "+39-347-1000002"}));

    // A sent message: the waiting ones go first.
    click(sentRow(1), Qt::ControlModifier);
    EXPECT_EQ(selectedTexts(), Texts{"+39-347-2000001"});
    click(sentRow(0), Qt::ControlModifier);
    EXPECT_EQ(selectedTexts(), (Texts{"+39-347-2000002", "+39-347-2000001"}));

    // A folder starts afresh, and so does a detail line.
    click(folder(Kind::SentFolder), Qt::ControlModifier);
    EXPECT_EQ(selectedTexts(), Texts{"Messaggi spediti"});
    click(waiting(1), Qt::ControlModifier);
    EXPECT_EQ(selectedTexts(), Texts{"+39-347-1000002"});
    click(child(waiting(0), 4), Qt::ControlModifier);
    EXPECT_EQ(selectedTexts(), Texts{"line of +39-347-1000001"});
    click(waiting(2), Qt::ControlModifier);
    EXPECT_EQ(selectedTexts(), Texts{"+39-347-1000003"});
}

TEST_F(QueueTreeTest, ShiftSelectsRangesWithinOneFolderOnly)
{
    for (const char* n : {"1000001", "1000002", "1000003", "1000004"})
        queued(n, 0);
    sent("2000001");
    open();

    click(waiting(1));
    click(waiting(3), Qt::ShiftModifier);
    EXPECT_EQ(selectedTexts(), (Texts{"+39-347-1000002", "+39-347-1000003", "+39-347-1000004"}));
    // The range keeps its anchor.
    click(waiting(0), Qt::ShiftModifier);
    EXPECT_EQ(selectedTexts(), (Texts{"+39-347-1000001", "+39-347-1000002"}));
    EXPECT_EQ(m_tree->currentIndex(), waiting(0));

    // Shift+Down and Shift+Up move the end of the range within the folder, never out of it.
    QTest::keyClick(m_tree.get(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selectedTexts(), Texts{"+39-347-1000002"});
    QTest::keyClick(m_tree.get(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(m_tree.get(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(m_tree.get(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selectedTexts(), (Texts{"+39-347-1000002", "+39-347-1000003", "+39-347-1000004"}));
    EXPECT_EQ(m_tree->currentIndex(), waiting(3));

    // Across the folders only the clicked item is selected.
    click(sentRow(0), Qt::ShiftModifier);
    EXPECT_EQ(selectedTexts(), Texts{"+39-347-2000001"});
    click(folder(Kind::QueueFolder), Qt::ShiftModifier);
    EXPECT_EQ(selectedTexts(), Texts{"Messaggi da spedire"});

    // Select all would cross the folders: it does nothing.
    click(waiting(0));
    QTest::keyClick(m_tree.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selectedTexts(), Texts{"+39-347-1000001"});
}

TEST_F(QueueTreeTest, RightClickKeepsASelectedMessageAndAsksForItsMenu)
{
    queued("1000001", 0);
    queued("1000002", 0);
    queued("1000003", 0);
    open();
    QSignalSpy menus(m_tree.get(), &QueueTree::contextMenuWanted);

    click(waiting(0));
    click(waiting(1), Qt::ControlModifier);
    click(waiting(0), {}, Qt::RightButton);
    EXPECT_EQ(selectedTexts(), (Texts{"+39-347-1000001", "+39-347-1000002"}));
    EXPECT_EQ(m_tree->currentIndex(), waiting(0));

    // An unselected message becomes the only one.
    click(waiting(2), {}, Qt::RightButton);
    EXPECT_EQ(selectedTexts(), Texts{"+39-347-1000003"});
    // A folder: the selection goes, the folder is what the menu is about.
    click(folder(Kind::QueueFolder), {}, Qt::RightButton);
    EXPECT_EQ(selectedTexts(), Texts{"Messaggi da spedire"});

    // The menu request names the item under the mouse; none past the end of its text.
    QContextMenuEvent onText(QContextMenuEvent::Mouse, on(waiting(1)),
                             m_tree->viewport()->mapToGlobal(on(waiting(1))));
    QApplication::sendEvent(m_tree->viewport(), &onText);
    ASSERT_EQ(menus.count(), 1);
    EXPECT_EQ(menus.at(0).at(0).value<Item>(), m_tree->itemOf(waiting(1)));
    const QPoint farRight(m_tree->viewport()->width() - 4, on(waiting(1)).y());
    QContextMenuEvent offText(QContextMenuEvent::Mouse, farRight, m_tree->viewport()->mapToGlobal(farRight));
    QApplication::sendEvent(m_tree->viewport(), &offText);
    EXPECT_EQ(menus.count(), 1);
}

TEST_F(QueueTreeTest, DeleteKeyReleaseAndDoubleClicks)
{
    const Position first = queued("1000001", 0);
    sent("2000001");
    open();
    QSignalSpy deletes(m_tree.get(), &QueueTree::deleteReleased);
    QSignalSpy doubles(m_tree.get(), &QueueTree::messageDoubleClicked);

    click(waiting(0));
    QTest::keyPress(m_tree.get(), Qt::Key_Delete);
    EXPECT_EQ(deletes.count(), 0);
    QTest::keyRelease(m_tree.get(), Qt::Key_Delete);
    EXPECT_EQ(deletes.count(), 1);

    QTest::mouseDClick(m_tree->viewport(), Qt::LeftButton, {}, on(waiting(0)));
    ASSERT_EQ(doubles.count(), 1);
    EXPECT_EQ(doubles.at(0).at(0).value<Item>(), (Item{Kind::QueueMessage, first}));
    // On a message it does not open the detail lines; on a folder it closes and opens it.
    EXPECT_FALSE(m_tree->isExpanded(waiting(0)));
    const QModelIndex sentFolder = folder(Kind::SentFolder);
    ASSERT_TRUE(m_tree->isExpanded(sentFolder));
    QTest::mouseDClick(m_tree->viewport(), Qt::LeftButton, {}, on(sentFolder));
    EXPECT_FALSE(m_tree->isExpanded(sentFolder));
    QTest::mouseDClick(m_tree->viewport(), Qt::LeftButton, {}, on(sentFolder));
    EXPECT_TRUE(m_tree->isExpanded(sentFolder));
    EXPECT_EQ(doubles.count(), 1);
    // Detail lines do nothing.
    m_tree->setExpanded(waiting(0), true);
    QTest::mouseDClick(m_tree->viewport(), Qt::LeftButton, {}, on(child(waiting(0), 2)));
    EXPECT_EQ(doubles.count(), 1);
}

} // namespace
