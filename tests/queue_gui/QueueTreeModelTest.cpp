/*
 * Checks that the tree's model reports small, exact row changes instead of starting over. The
 * tests fill the message store, open a tree on it and read rows back through the model, with spies
 * set before the changes they count. Store and tree are told separately: the store moves a message
 * and returns its new position, then the tree gets the old position to drop and the new one to
 * show. Rows are looked up again after a change, since an insertion shifts the ones below.
 */
#include "queue/QueueTreeModel.h"

#include "message/SmsRecord.h"
#include "queue/QueueTree.h"
#include "queue/SmsQueue.h"

#include "RomeTime.h"
#include "TempDir.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace quillon;
using test::TempDir;
using Kind = QueueView::Item::Kind;
using List = SmsQueue::List;
using Position = SmsQueue::Position;

namespace {

constexpr int32_t kNow = 1714636800; // 2 May 2024, 10:00 in Rome

// With no recipient name the row shows the number, so 1000001 reads +39-347-1000001. The text
// repeats the number, which tells whose detail lines are being read.
SmsRecord message(const std::string& number)
{
    SmsRecord sms;
    sms.recipient.intpref = "39";
    sms.recipient.oppref = "347";
    sms.recipient.numero = number;
    sms.sender.nome = "Mario";
    sms.text = "Testo " + number;
    return sms;
}

// The rows the tree's model announces, counted while a shown tree with both folders open changes.
class QueueTreeModelTest : public ::testing::Test
{
protected:
    void SetUp() override { test::useRomeTime(); }

    void open()
    {
        m_tree = std::make_unique<QueueTree>(m_queue);
        m_tree->resize(420, 300);
        m_tree->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_tree.get()));
    }
    QueueTreeModel& model() const { return m_tree->treeModel(); }
    QModelIndex folder(Kind kind) const { return model().folderIndex(kind); }
    QModelIndex row(Kind kind, int r) const { return model().index(r, 0, folder(kind)); }

    // Members are destroyed from the bottom up, so the tree goes before the queue it was built on.
    TempDir m_data;
    SmsQueue m_queue{m_data.path()};
    std::unique_ptr<QueueTree> m_tree;
};

TEST_F(QueueTreeModelTest, DetailLinesComeWithTheFirstOpeningAndEachChangeTouchesItsOwnRows)
{
    // All 50 get the same time; 2000049, archived last, stands at row 0.
    for (int i = 0; i < 50; ++i)
        m_queue.MoveToArchive(m_queue.Add(message(std::to_string(2000000 + i))), kNow);
    const Position waiting = m_queue.Add(message("1000001"));
    open();
    ASSERT_TRUE(m_tree->isExpanded(folder(Kind::SentFolder)));
    ASSERT_EQ(model().rowCount(folder(Kind::SentFolder)), 50);

    // Nothing below a message until it is opened, though it shows it can be.
    const QModelIndex first = row(Kind::SentFolder, 0);
    // The position is kept, not the row, because the archiving below moves this message from row 0
    // to row 1.
    const Position opened = m_tree->itemOf(first).position;
    EXPECT_TRUE(model().hasChildren(first));
    for (int r = 0; r < 50; ++r)
        EXPECT_EQ(model().rowCount(row(Kind::SentFolder, r)), 0) << r;
    // rowsInserted carries the parent, the first row and the last row. The six detail lines come
    // as one insertion ending at row 5.
    QSignalSpy inserted(&model(), &QAbstractItemModel::rowsInserted);
    m_tree->setExpanded(first, true);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(0).value<QModelIndex>(), first);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 5);
    EXPECT_EQ(model().rowCount(first), 6);
    EXPECT_EQ(model().rowCount(row(Kind::SentFolder, 1)), 0);
    // Opened again: nothing more is made.
    m_tree->setExpanded(first, false);
    m_tree->setExpanded(first, true);
    EXPECT_EQ(inserted.count(), 1);
    // A line found by the selection stands below its message.
    const QModelIndex line = model().index(4, 0, first);
    EXPECT_EQ(line.parent(), first);
    EXPECT_EQ(line.data().toString(), "Testo 2000049");

    // Archived: one row at the top of the open sent folder, no reset and no new layout of the others.
    QSignalSpy resets(&model(), &QAbstractItemModel::modelReset);
    QSignalSpy layouts(&model(), &QAbstractItemModel::layoutChanged);
    QSignalSpy removed(&model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model(), &QAbstractItemModel::dataChanged);
    inserted.clear();
    // The store goes first because the new position is its return value. The old position names
    // the row to take out of the waiting folder, the new one the row to add to the sent folder.
    const Position archived = m_queue.MoveToArchive(waiting, kNow);
    m_tree->RemoveMessage(List::Queue, waiting);
    m_tree->ShowSent(archived);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(0).value<QModelIndex>(), folder(Kind::SentFolder));
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 0);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 0);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).value<QModelIndex>(), folder(Kind::QueueFolder));
    EXPECT_EQ(row(Kind::SentFolder, 0).data().toString(), "+39-347-1000001");
    // The opened message moved down one row with its lines.
    EXPECT_EQ(m_tree->itemOf(row(Kind::SentFolder, 1)).position, opened);
    EXPECT_TRUE(m_tree->isExpanded(row(Kind::SentFolder, 1)));
    EXPECT_EQ(line.parent().row(), 1) << "a line finds its message by position";
    EXPECT_EQ(model().index(4, 0, row(Kind::SentFolder, 1)).parent().row(), 1);

    // A picture: one index changes.
    m_tree->ShowPicture(List::Archive, archived, QueuePicture::Disabled);
    // This spy was listening during the archiving too, so a count of one also shows that the move
    // announced no changed data.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>(), row(Kind::SentFolder, 0));
    EXPECT_EQ(changed.at(0).at(1).value<QModelIndex>(), row(Kind::SentFolder, 0));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(layouts.count(), 0);
}

TEST_F(QueueTreeModelTest, AMessageCutShortSaysItMayHaveBeenDelivered)
{
    {
        // Left sending by a program that stopped.
        SmsQueue before(m_data.path());
        // This second store saves into the folder m_queue loads from. The state goes in as Sending
        // and counts as interrupted after loading; the second message is there for comparison.
        const Position cut = before.Add(message("1000001"));
        before.Add(message("1000002"));
        before.SetState(List::Queue, cut, SmsRecord::Sending);
        ASSERT_TRUE(before.Save());
    }
    m_queue.Load();
    open();
    const QModelIndex cut = row(Kind::QueueFolder, 0);
    const QModelIndex plain = row(Kind::QueueFolder, 1);
    ASSERT_TRUE(m_queue.Interrupted(m_tree->itemOf(cut).position));
    EXPECT_EQ(m_tree->pictureOf(cut), QueuePicture::Disabled);

    m_tree->setExpanded(cut, true);
    m_tree->setExpanded(plain, true);
    // The warning is a seventh line, at row 6 after the usual six. It has no picture, but is a
    // detail line like the others.
    ASSERT_EQ(model().rowCount(cut), 7);
    EXPECT_EQ(model().index(6, 0, cut).data().toString(),
              QString::fromUtf8("Invio interrotto: il messaggio potrebbe essere già stato consegnato"));
    EXPECT_EQ(m_tree->pictureOf(model().index(6, 0, cut)), std::nullopt);
    EXPECT_EQ(m_tree->itemOf(model().index(6, 0, cut)).kind, Kind::DetailLine);
    EXPECT_EQ(model().rowCount(plain), 6);
}

} // namespace

// Emptying a long archive, or taking its older part, is one row removal per run of neighbouring rows.
TEST_F(QueueTreeModelTest, ManyMessagesLeaveInOneRemovalPerRunOfRows)
{
    for (int i = 0; i < 3000; ++i)
        m_queue.MoveToArchive(m_queue.Add(message(std::to_string(2000000 + i))), kNow + i);
    open();
    const std::vector<Position> all = m_queue.Positions(List::Archive);
    // The oldest thousand (the bottom rows, newest first) and every tenth of the rest.
    std::vector<Position> doomed(all.begin(), all.begin() + 1000);
    // Starting at 1005 leaves 1000 to 1004 between the old block and the first single row. The
    // indexes 1005, 1015 and so on to 2995 are 200 rows with no two adjacent, so with the block
    // they make 201 runs.
    for (size_t i = 1005; i < all.size(); i += 10)
        doomed.push_back(all[i]);
    QSignalSpy removed(&model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model(), &QAbstractItemModel::modelReset);
    m_tree->RemoveMessages(List::Archive, doomed);
    EXPECT_EQ(removed.count(), 1 + 200);
    EXPECT_EQ(reset.count(), 0);

    std::vector<Position> left;
    for (size_t i = 1000; i < all.size(); ++i) {
        if (i < 1005 || (i - 1005) % 10 != 0)
            left.push_back(all[i]);
    }
    const QModelIndex sent = folder(Kind::SentFolder);
    ASSERT_EQ(model().rowCount(sent), static_cast<int>(left.size()));
    // The list is oldest first and the rows newest first, so with 1800 messages left row 0 is
    // matched with left[1799] and row 1799 with left[0].
    for (int r = 0; r < model().rowCount(sent); ++r)
        ASSERT_EQ(m_tree->itemOf(row(Kind::SentFolder, r)).position, left[left.size() - 1 - size_t(r)]) << r;
}
