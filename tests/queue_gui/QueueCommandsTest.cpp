/*
 * Drives the queue commands against a real message store in a temporary folder and a real tree
 * widget, while scripts answer the message boxes, the file choosers and the delete-older dialog. A
 * test fills the store, calls show() to build the tree and the command object over it, selects
 * rows and passes a command id to HandleCommand. The outcome is then read from the store in
 * memory, from a second store loaded from the files, or from the tree. Tray, sending and edit
 * hooks just count or record, so no message goes out.
 */
#include "RomeTime.h"
#include "ScriptedChoosers.h"
#include "ScriptedMessageBox.h"
#include "TempDir.h"
#include "UnreadableFile.h"
#include "WidgetTest.h"
#include "widgets/CommandIds.h"

#include "common/PeopleText.h"
#include "queue/DeleteOlderDialog.h"
#include "queue/QueueCommands.h"
#include "queue/QueueTree.h"
#include "settings/Options.h"
#include "widgets/Choosers.h"
#include "widgets/UiText.h"

#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <vector>

using namespace quillon;
using quillon::test::readAll;
using quillon::test::romeTime;
using quillon::test::saveScreenshot;
using quillon::test::ScriptedMessageBox;
using quillon::test::TempDir;
using quillon::test::writeAll;
using List = SmsQueue::List;
using Position = SmsQueue::Position;
using Item = QueueView::Item;
using Answer = MessageBox::Answer;

namespace {

// The separator line of the export format. Its length of 52 is counted on further down: 53
// characters are the line with its newline, 54 are two newlines and the line.
const std::string kStars(52, '*');

using test::ScriptedChoosers;

// Dialog 185 opened for real each time it is asked for; a step fills it and presses a button.
class ScriptedDeleteOlder
{
public:
    using Step = std::function<void(DeleteOlderDialog&)>;

    // The runner captures this, so the object has to stay where it is until the destructor has put
    // the previous runner back. The clock is passed on to each dialog, which makes "now" the
    // test's time.
    explicit ScriptedDeleteOlder(DeleteOlderDialog::Clock clock) : m_clock(std::move(clock))
    {
        m_previous = DeleteOlderDialog::SetRunner([this](QWidget* parent) -> std::optional<int32_t> {
            // A request without a step fails the test but still returns, with the same empty
            // result as a cancelled dialog, so the command under test can run to its end.
            if (m_steps.empty()) {
                ADD_FAILURE() << "unexpected dialog 185";
                return std::nullopt;
            }
            DeleteOlderDialog dialog(parent, m_clock);
            // show() rather than exec(): the step runs straight away in this call and no nested
            // event loop has to be ended by a timer.
            dialog.show();
            // The step is moved out and removed before it runs, so the queue already stands at the
            // next one while the dialog is in use.
            Step step = std::move(m_steps.front());
            m_steps.pop_front();
            step(dialog);
            // A QDialog starts with the result Rejected, so a step that presses nothing, or whose
            // OK is refused, counts as a cancel.
            if (dialog.result() != QDialog::Accepted)
                return std::nullopt;
            return dialog.moment();
        });
    }
    ~ScriptedDeleteOlder()
    {
        // The runner is put back before the check, so a step left over cannot leave a runner
        // behind that points to a destroyed object.
        DeleteOlderDialog::SetRunner(std::move(m_previous));
        EXPECT_TRUE(m_steps.empty()) << "dialog 185 was asked for less often than expected";
    }

    void then(Step step) { m_steps.push_back(std::move(step)); }

private:
    DeleteOlderDialog::Clock m_clock;
    std::deque<Step> m_steps;
    DeleteOlderDialog::Runner m_previous;
};

// Replaces the content of the days field by real key presses, so the field's own input filter
// takes part. A failed ASSERT leaves this helper but not the test that called it.
void typeDays(DeleteOlderDialog& dialog, const QString& days)
{
    auto* edit = dialog.findChild<QLineEdit*>(ui::controlName(DeleteOlderDialog::kDaysEdit));
    ASSERT_NE(edit, nullptr);
    // The field opens with "0"; without the selection the keys would be added to that text instead
    // of replacing it.
    edit->selectAll();
    QTest::keyClicks(edit, days);
}

// Clicks the button instead of calling accept(), so the dialog's own checks run and may keep it
// open; the caller reads result() to learn which.
void pressOk(DeleteOlderDialog& dialog)
{
    auto* ok = dialog.findChild<QPushButton*>(ui::controlName(DeleteOlderDialog::kOkButton));
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
}

// Members are destroyed in reverse order, so the commands go before the tree they refer to, the
// tree before the queue, and the queue before its folder.
class QueueCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::useRomeTime();
        // Tests start with confirmation on and automatic sending off, so startSendings stays 0
        // until a test sets useTimer itself.
        options.askForDelete = true;
        options.useTimer = false;
    }

    // The tree and the commands over the store as it is now.
    void show()
    {
        tree = std::make_unique<QueueTree>(queue);
        tree->resize(400, 500);
        // The lambdas read the fixture each time they are called, so a test may change workerHolds
        // or clock after show(). armSchedule is handed over as it stands now, so a test that wants
        // another one sets it first and then calls show().
        commands = std::make_unique<QueueCommands>(QueueCommandsSetup{
            .queue = queue,
            .view = *tree,
            .options = options,
            .parent = tree.get(),
            .isBeingSent = [this](Position pos) { return workerHolds.count(pos) > 0; },
            .trayIdle = [this] { ++trayIdles; },
            .startSending = [this] { ++startSendings; },
            .editMessage = [this](const SmsRecord& sms) { edited.push_back(sms); },
            .armSchedule = armSchedule,
            .now = [this] { return clock; },
        });
    }

    // The number is the same for each message, so tests tell records apart by name. Time and due
    // time are equal, which is the case of a message due at its set time; tests that need them to
    // differ change the record afterwards.
    static SmsRecord message(const std::string& name, int32_t time)
    {
        SmsRecord sms;
        sms.recipient.nome = name;
        sms.recipient.intpref = "39";
        sms.recipient.oppref = "347";
        sms.recipient.numero = "1234567";
        sms.text = "Ciao " + name;
        sms.time = sms.dueTime = time;
        return sms;
    }

    // Adds a record and then puts it in the wanted state. The returned position goes on naming the
    // record when others are removed: the first delete test still finds Carla under hers after
    // Anna and Bruno are gone.
    Position queued(const std::string& name, int32_t time, uint8_t state = SmsRecord::Waiting)
    {
        const Position pos = queue.Add(message(name, time));
        queue.SetState(List::Queue, pos, state);
        return pos;
    }

    // Sent at its due time.
    Position archived(const std::string& name, int32_t time)
    {
        // The record passes through the queue first, because MoveToArchive takes a queue position.
        // The position it returns belongs to the archive and must be used with List::Archive.
        return queue.MoveToArchive(queue.Add(message(name, time)), time);
    }

    // Adds to the selection and does not replace it, so a test that wants a fresh one calls
    // clearSelection() before. The last position given becomes the current row, and the order
    // given is the order of selection.
    void select(List list, std::initializer_list<Position> positions)
    {
        for (Position pos : positions) {
            const QModelIndex index = tree->messageIndex(list, pos);
            // A position the tree does not show has no valid index; the rest of the list is then
            // left unselected and the test is marked as failed.
            ASSERT_TRUE(index.isValid());
            tree->selectionModel()->setCurrentIndex(index,
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    // Static, so the same walk serves the fixture's store and one reloaded from disk. Names come
    // in the store's own order, which can differ from the order of the tree.
    static std::vector<std::string> namesIn(const SmsQueue& store, List list)
    {
        std::vector<std::string> names;
        store.ForEach(list, [&](Position, const SmsRecord& sms) { names.push_back(sms.recipient.nome); });
        return names;
    }
    std::vector<std::string> names(List list) const { return namesIn(queue, list); }
    // What the files hold.
    std::vector<std::string> savedNames(List list) const
    {
        // A second store on the same folder sees just what was written to the files. A command
        // that changed memory but forgot to save shows up as a difference between names() and
        // this.
        SmsQueue reloaded(dir.path());
        reloaded.Load();
        return namesIn(reloaded, list);
    }
    // Takes the order from the tree and the names from the store. The copy is dereferenced without
    // a check, so each shown item must still have its record, which also means the tree has to be
    // in step with the store.
    std::vector<std::string> shownNames(Item::Kind folder) const
    {
        std::vector<std::string> shown;
        for (const Item& item : tree->FolderMessages(folder))
            shown.push_back(queue.Copy(item.list(), item.position)->recipient.nome);
        return shown;
    }
    // Looks in the waiting list only, as the position is resolved with List::Queue.
    std::optional<QueuePicture> picture(Position pos) const
    {
        return tree->pictureOf(tree->messageIndex(List::Queue, pos));
    }

    // Declared first and so destroyed last: boxes are still caught while the commands, the tree
    // and the store are taken down.
    ScriptedMessageBox boxes;
    TempDir dir;
    // Takes its path from dir, which therefore has to be declared above it.
    SmsQueue queue{dir.path()};
    Options options;
    // Noon on 10 June 2024 in Rome. Times in the tests are offsets from it in seconds, so 60 is a
    // minute ahead and -86400 is the day before.
    int32_t clock = romeTime(2024, 6, 10, 12, 0);
    // Stands in for the sending thread: a position in this set is reported as being sent, whatever
    // state its record shows.
    std::set<Position> workerHolds;
    int trayIdles = 0;
    int startSendings = 0;
    std::vector<SmsRecord> edited;
    std::function<void(int32_t)> armSchedule;
    std::unique_ptr<QueueTree> tree;
    std::unique_ptr<QueueCommands> commands;
};

// --- Delete ---

TEST_F(QueueCommandsTest, DeleteSelectedAsksOnlyWithAskForDelete)
{
    const Position a = queued("Anna", clock + 60);
    const Position b = queued("Bruno", clock + 120);
    const Position c = queued("Carla", clock + 180);
    // Puts all three names into the file beforehand, so finding just Carla there later proves that
    // the command itself saved.
    queue.Save();
    show();

    // "No" leaves everything as it was.
    select(List::Queue, {a, b});
    boxes.expect("Sei sicuro di voler eliminare il/i messaggio/i selezionato/i?", Answer::No);
    EXPECT_TRUE(commands->HandleCommand(CommandId::kDeleteSelected));
    boxes.verify();
    EXPECT_EQ(names(List::Queue), (std::vector<std::string>{"Anna", "Bruno", "Carla"}));
    // The answer No must also keep the selection, so that the same command can be given again
    // below without selecting anew.
    EXPECT_EQ(tree->SelectedItems().size(), 2u);
    EXPECT_EQ(trayIdles, 0);

    // "Yes": both go from the queue, the tree and the file; the message after the last one is current.
    boxes.expect("Sei sicuro di voler eliminare il/i messaggio/i selezionato/i?", Answer::Yes);
    commands->HandleCommand(CommandId::kDeleteSelected);
    boxes.verify();
    ASSERT_EQ(boxes.shown().size(), 2u);
    // shown() keeps the boxes of the whole test, so index 1 is the second question, the one
    // answered with Yes.
    EXPECT_EQ(boxes.shown()[1].title, "Attenzione");
    EXPECT_EQ(boxes.shown()[1].icon, MessageBox::Icon::Warning);
    EXPECT_EQ(boxes.shown()[1].buttons, MessageBox::Buttons::YesNo);
    EXPECT_EQ(names(List::Queue), std::vector<std::string>{"Carla"});
    EXPECT_EQ(savedNames(List::Queue), std::vector<std::string>{"Carla"});
    EXPECT_EQ(shownNames(Item::Kind::QueueFolder), std::vector<std::string>{"Carla"});
    // Two records deleted, two tray calls. Deleting all waiting messages, tested further down,
    // takes two away with a single call.
    EXPECT_EQ(trayIdles, 2);
    EXPECT_EQ(tree->CurrentItem(), (Item{Item::Kind::QueueMessage, c}));
    EXPECT_EQ(tree->SelectedItems(), (std::vector<Item>{{Item::Kind::QueueMessage, c}}));

    // Without "AskForDelete" nothing is asked; a sent message goes the same way.
    const Position s = archived("Sara", clock - 60);
    // archived() went straight to the store, so the tree is built again before select() looks for
    // the new row.
    tree->Rebuild();
    options.askForDelete = false;
    // Carla was left selected by the deletion; without this she would be deleted together with
    // Sara.
    tree->clearSelection();
    select(List::Archive, {s});
    commands->HandleCommand(CommandId::kDeleteSelected);
    EXPECT_TRUE(names(List::Archive).empty());
    EXPECT_TRUE(savedNames(List::Archive).empty());
    EXPECT_EQ(trayIdles, 2) << "a sent message leaves the tray alone";
    EXPECT_EQ(tree->CurrentItem().kind, Item::Kind::None) << "nothing followed it";
}

TEST_F(QueueCommandsTest, DeleteSelectedNeedsAMessageFirst)
{
    const Position a = queued("Anna", clock + 60);
    show();
    // The order matters here: the folder is selected first and the message after it. The command
    // goes by the first selected item, so a message further on does not make it act.
    tree->selectionModel()->select(tree->folderIndex(Item::Kind::QueueFolder),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    select(List::Queue, {a});
    commands->HandleCommand(CommandId::kDeleteSelected); // no question: nothing to do
    EXPECT_EQ(names(List::Queue), std::vector<std::string>{"Anna"});
}

TEST_F(QueueCommandsTest, DeleteAllWaitingAsksEvenWithoutAskForDelete)
{
    options.askForDelete = false;
    queued("Anna", clock + 60);
    // Held back through workerHolds below, though its state is plain Waiting. This is the record
    // that must survive the deletion of the whole list.
    const Position held = queued("Bruno", clock + 120);
    // A disabled message without a time belongs to the waiting list like the others and is deleted
    // with them.
    queued("Carla", 0, SmsRecord::Disabled);
    const Position s = archived("Sara", clock - 60);
    show();
    // Inserted after show() on purpose of the case: the hook asks the set at the moment of the
    // command, not when the commands are built.
    workerHolds.insert(held);

    boxes.expect("Sei sicuro di voler eliminare tutti\ni messaggi in attesa di essere inviati?", Answer::No);
    commands->HandleCommand(CommandId::kDeleteAllWaiting);
    boxes.verify();
    EXPECT_EQ(names(List::Queue).size(), 3u);

    // Just the end of the question is given; expect() is content with a part of the text, as the
    // full wording was checked above.
    boxes.expect("in attesa di essere inviati?", Answer::Yes);
    commands->HandleCommand(CommandId::kDeleteAllWaiting);
    boxes.verify();
    EXPECT_EQ(names(List::Queue), std::vector<std::string>{"Bruno"});
    EXPECT_EQ(savedNames(List::Queue), std::vector<std::string>{"Bruno"});
    EXPECT_EQ(shownNames(Item::Kind::QueueFolder), std::vector<std::string>{"Bruno"});
    EXPECT_EQ(trayIdles, 1);
    // The sent message is still there, so the command for the waiting list does not reach into the
    // archive.
    EXPECT_EQ(queue.Count(List::Archive), 1u);

    // The sent ones have their own question.
    boxes.expect("Sei sicuro di voler eliminare tutti\ni messaggi già inviati?", Answer::Yes);
    commands->HandleCommand(CommandId::kDeleteAllSent);
    boxes.verify();
    EXPECT_EQ(queue.Find(List::Archive, s), nullptr);
    EXPECT_TRUE(savedNames(List::Archive).empty());
    EXPECT_TRUE(shownNames(Item::Kind::SentFolder).empty());

    // Empty lists: no question at all.
    commands->HandleCommand(CommandId::kDeleteAllSent);
    workerHolds.clear();
    // Removes Bruno, who was kept so far, directly in the store. The command that follows meets a
    // list that is really empty, and no box is expected for it.
    queue.RemoveIf(List::Queue, [](Position, const SmsRecord&) { return true; });
    commands->HandleCommand(CommandId::kDeleteAllWaiting);
}

TEST_F(QueueCommandsTest, SelectionHoldingTheRecordBeingSentKeepsIt)
{
    // The worker's record shows as sending in one case and is only known to the worker in the other.
    for (const bool byState : {true, false}) {
        SCOPED_TRACE(byState ? "state sending" : "held by the worker");
        // Both rounds share one fixture, so the records of the first are removed and the worker's
        // set is cleared before the second begins.
        queue.RemoveIf(List::Queue, [](Position, const SmsRecord&) { return true; });
        workerHolds.clear();
        const Position a = queued("Anna", clock - 60);
        const Position b = queued("Bruno", clock - 30, byState ? SmsRecord::Sending : SmsRecord::Waiting);
        const Position c = queued("Carla", clock + 60);
        const Position d = queued("Dario", clock + 120);
        if (!byState)
            workerHolds.insert(b);
        // A new tree and new commands for each round, built after the records, so the rows of this
        // round exist when select() looks for them.
        show();
        select(List::Queue, {a, b, c});

        boxes.expect("selezionato/i?", Answer::Yes);
        commands->HandleCommand(CommandId::kDeleteSelected);
        boxes.verify();
        EXPECT_EQ(names(List::Queue), (std::vector<std::string>{"Bruno", "Dario"}));
        EXPECT_EQ(shownNames(Item::Kind::QueueFolder), (std::vector<std::string>{"Bruno", "Dario"}));
        // Dario follows the last selected row, Carla, and becomes current. Bruno is left over
        // inside the old selection and is passed by.
        EXPECT_EQ(tree->CurrentItem(), (Item{Item::Kind::QueueMessage, d}));

        // Alone in the selection it is not deleted and nothing is asked.
        tree->clearSelection();
        select(List::Queue, {b});
        commands->HandleCommand(CommandId::kDeleteSelected);
        EXPECT_NE(queue.Find(List::Queue, b), nullptr);
    }
}

TEST_F(QueueCommandsTest, DeleteOlderThanSevenDays)
{
    const int32_t week = 7 * 86400;
    archived("Mese", clock - 30 * 86400);
    // One second past the limit is deleted, while the next record, at exactly seven days, stays:
    // with week = 604800 the test is "sent before clock - 604800", not "at or before".
    archived("Oltre", clock - week - 1);
    archived("Giusto", clock - week);
    archived("Ieri", clock - 86400);
    // Thirty days old, but in the waiting list. It has to stay, because the command cleans the
    // sent messages alone.
    queued("Vecchio in coda", clock - 30 * 86400, SmsRecord::Disabled);
    show();

    // Dialog and test share the fixture's clock, so seven days are counted from noon of 10 June
    // 2024 and not from the real date.
    ScriptedDeleteOlder dialog([this] { return clock; });
    dialog.then([](DeleteOlderDialog& d) {
        typeDays(d, QStringLiteral("7"));
        pressOk(d);
    });
    commands->HandleCommand(CommandId::kDeleteOlder); // no question after the dialog
    EXPECT_EQ(names(List::Archive), (std::vector<std::string>{"Giusto", "Ieri"}));
    EXPECT_EQ(savedNames(List::Archive), (std::vector<std::string>{"Giusto", "Ieri"}));
    // The same two records in opposite orders: the store holds the oldest first, the sent folder
    // shows the newest first.
    EXPECT_EQ(shownNames(Item::Kind::SentFolder), (std::vector<std::string>{"Ieri", "Giusto"}));
    EXPECT_EQ(names(List::Queue), std::vector<std::string>{"Vecchio in coda"});

    // Cancel deletes nothing.
    dialog.then([](DeleteOlderDialog& d) {
        QTest::mouseClick(d.findChild<QPushButton*>(ui::controlName(DeleteOlderDialog::kCancelButton)),
                          Qt::LeftButton);
    });
    commands->HandleCommand(CommandId::kDeleteOlder);
    EXPECT_EQ(names(List::Archive).size(), 2u);
}

// --- Dialog 185 ---

TEST_F(QueueCommandsTest, DeleteOlderDialogOpensOnDaysAndSwitchesFields)
{
    DeleteOlderDialog dialog(nullptr, [this] { return clock; });
    dialog.show();
    EXPECT_EQ(dialog.objectName(), "d185");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Elimina i messaggi più vecchi"));
    auto* days = dialog.findChild<QRadioButton*>(ui::controlName(DeleteOlderDialog::kDaysOption));
    auto* date = dialog.findChild<QRadioButton*>(ui::controlName(DeleteOlderDialog::kDateOption));
    auto* picker = dialog.findChild<QDateEdit*>(ui::controlName(DeleteOlderDialog::kDatePicker));
    auto* edit = dialog.findChild<QLineEdit*>(ui::controlName(DeleteOlderDialog::kDaysEdit));
    ASSERT_TRUE(days && date && picker && edit);
    EXPECT_TRUE(days->isChecked());
    EXPECT_EQ(edit->text(), "0");
    // The date comes from the clock passed in. A dialog that asked the system for today would fail
    // here.
    EXPECT_EQ(picker->date(), QDate(2024, 6, 10));
    // The chosen option decides which field can be used; the other stays visible but disabled. The
    // two clicks below check the change in both directions.
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_FALSE(picker->isEnabled());
    saveScreenshot(&dialog, QStringLiteral("dialog-185-delete-older"));

    QTest::mouseClick(date, Qt::LeftButton);
    EXPECT_TRUE(date->isChecked());
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_TRUE(picker->isEnabled());
    QTest::mouseClick(days, Qt::LeftButton);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_FALSE(picker->isEnabled());

    // The field takes whole numbers only, up to 300000.
    edit->clear();
    // The minus sign and the x are dropped while typing, so "-1x2" leaves "12".
    QTest::keyClicks(edit, "-1x2");
    EXPECT_EQ(edit->text(), "12");
    edit->clear();
    QTest::keyClicks(edit, "400000");
    EXPECT_EQ(edit->text(), "400000") << "six digits may be typed; OK checks the range";
    boxes.expect("compreso tra 0 e 300000");
    // Refused by the range check: a box appears, and the dialog stays open without an accepted
    // result, so the user can correct the number.
    pressOk(dialog);
    boxes.verify();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    edit->clear();
    // An empty field gets the same answer as a number out of range; it is not read as 0.
    boxes.expect("compreso tra 0 e 300000");
    pressOk(dialog);
    boxes.verify();

    // The longest span reaches past the first moment a time can hold: nothing older can exist.
    QTest::keyClicks(edit, "300000");
    // 300000 days are 25,920,000,000 seconds. Taken from a clock of about 1.7 billion this gives
    // roughly -24.2 billion, far below what int32_t holds, so the moment is held at the lowest
    // value and does not wrap round to a later date.
    pressOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.moment(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(DeleteOlderDialog::MomentForDays(clock, 7), clock - 7 * 86400);
}

TEST_F(QueueCommandsTest, DeleteOlderDialogRefusesAFutureDate)
{
    // Moved away from noon before the dialog is built, so the time of day in the result can be
    // recognised as the clock's.
    clock = romeTime(2024, 6, 10, 15, 45);
    DeleteOlderDialog dialog(nullptr, [this] { return clock; });
    dialog.show();
    QTest::mouseClick(dialog.findChild<QRadioButton*>(ui::controlName(DeleteOlderDialog::kDateOption)),
                      Qt::LeftButton);
    auto* picker = dialog.findChild<QDateEdit*>(ui::controlName(DeleteOlderDialog::kDatePicker));
    // Tomorrow can be set in the picker; the refusal comes from the check behind OK.
    picker->setDate(QDate(2024, 6, 11));
    saveScreenshot(&dialog, QStringLiteral("dialog-185-date"));

    boxes.expect("La data specificata deve precedere oggi");
    pressOk(dialog);
    boxes.verify();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Attenzione");
    EXPECT_EQ(boxes.shown()[0].icon, MessageBox::Icon::Warning);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // An earlier date is taken at the current time of day; today is now.
    picker->setDate(QDate(2024, 6, 1));
    pressOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // 1 June is combined with the clock's 15:45, not with midnight. For the clock's own date the
    // same rule gives the clock itself, as the next line shows.
    EXPECT_EQ(dialog.moment(), romeTime(2024, 6, 1, 15, 45));
    EXPECT_EQ(DeleteOlderDialog::MomentForDate(clock, QDate(2024, 6, 10)), clock);
}

// --- Export ---

TEST_F(QueueCommandsTest, ExportSelectedWritesTwoMessagesByteForByte)
{
    // Added oldest first and selected in that order, which lets the expected text show that the
    // order of the tree is the one that counts.
    const Position first = archived("Mario", romeTime(2001, 3, 5, 14, 30));
    const Position second = archived("Lucia", romeTime(2001, 3, 6, 8, 5));
    show();
    select(List::Archive, {first, second});
    const std::string path = dir.file("export.txt");
    // A file is already at the chosen path, so the export has to write over it. The request
    // checked below has overwritePrompt off, so the chooser is not asked to confirm this.
    writeAll(path,
             "an older export, longer than the new one will be ........................................");

    ScriptedChoosers chooser;
    chooser.answer(path);
    commands->HandleCommand(CommandId::kExportSelected);
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].request.filter, QStringLiteral("File di testo (*.txt)"));
    EXPECT_EQ(chooser.requests[0].request.defaultSuffix, QStringLiteral("txt"));
    EXPECT_FALSE(chooser.requests[0].request.overwritePrompt);

    // The sent folder shows the newest first, and that is the order written.
    EXPECT_EQ(readAll(path), kStars + "\n" +
                                 "Messaggio spedito il 06/03/01 alle 08:05\n"
                                 "Destinatario: Lucia al numero +39-347-1234567\n"
                                 "Provider utilizzato: Marrowby\n"
                                 "Testo del messaggio:\n"
                                 "Ciao Lucia\n"
                                 "\n" +
                                 kStars + "\n" +
                                 "Messaggio spedito il 05/03/01 alle 14:30\n"
                                 "Destinatario: Mario al numero +39-347-1234567\n"
                                 "Provider utilizzato: Marrowby\n"
                                 "Testo del messaggio:\n"
                                 "Ciao Mario\n"
                                 "\n" +
                                 kStars);
}

TEST_F(QueueCommandsTest, ExportFolderWritesEveryMessageOfIt)
{
    // Added first but due a day later than the next one, so a file in order of insertion would
    // have the two the wrong way round.
    queued("Dopo", romeTime(2030, 1, 2, 10, 0), SmsRecord::Disabled);
    queued("Prima", romeTime(2030, 1, 1, 10, 0));
    const Position sent = archived("Spedito", clock);
    show();
    const std::string path = dir.file("coda.txt");
    ScriptedChoosers chooser;

    // A message first is not a folder: nothing is asked.
    select(List::Archive, {sent});
    commands->HandleCommand(CommandId::kExportFolder);

    tree->clearSelection();
    tree->selectionModel()->select(tree->folderIndex(Item::Kind::QueueFolder),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    commands->HandleCommand(CommandId::kExportSelected); // a folder first: nothing
    chooser.answer(std::nullopt);                        // cancelled: nothing written
    commands->HandleCommand(CommandId::kExportFolder);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));

    chooser.answer(path);
    commands->HandleCommand(CommandId::kExportFolder);
    const std::string text = readAll(path);
    // 53 characters are the 52 stars and the newline: the file begins with a separator line.
    EXPECT_EQ(text.substr(0, 53), kStars + "\n");
    const size_t prima = text.find("Destinatario: Prima");
    const size_t dopo = text.find("Destinatario: Dopo");
    EXPECT_NE(prima, std::string::npos);
    EXPECT_NE(dopo, std::string::npos);
    EXPECT_LT(prima, dopo);
    // A message still in the queue is described by the time set for it, here 2 January 2030 at
    // 10:00, and this holds for a disabled one too.
    EXPECT_NE(text.find("Messaggio non spedito; data/ora impostata: 02/01/30 alle 10:00\n"),
              std::string::npos);
    // The search minds upper and lower case. It looks for the name of the sent message and is not
    // misled by "Messaggio non spedito" in the lines above.
    EXPECT_EQ(text.find("Spedito"), std::string::npos);
    // 54 characters are two newlines and the 52 stars: the end of the last text line, the empty
    // line and the closing separator without a newline.
    EXPECT_EQ(text.substr(text.size() - 54), "\n\n" + kStars);
}

TEST_F(QueueCommandsTest, ExportIsUtf8WhileTheQueueFilesKeepWindows1252)
{
    // In Windows-1252 the bytes F2, E8 and 80 are "ò", "è" and the euro sign. They become two, two
    // and three bytes in UTF-8, which is what the searches below look for.
    SmsRecord sms = message("Nicol\xF2", romeTime(2001, 3, 5, 14, 30));
    sms.text = "Caff\xE8 alle 5? Costa 2 \x80";
    const Position sent = queue.MoveToArchive(queue.Add(sms), sms.time);
    show();
    select(List::Archive, {sent});
    const std::string path = dir.file("export.txt");
    ScriptedChoosers chooser;
    chooser.answer(path);
    commands->HandleCommand(CommandId::kExportSelected);

    const std::string bytes = readAll(path);
    EXPECT_NE(bytes.find("Destinatario: Nicol\xC3\xB2 al numero"), std::string::npos);
    EXPECT_NE(bytes.find("\nCaff\xC3\xA8 alle 5? Costa 2 \xE2\x82\xAC\n"), std::string::npos);
    EXPECT_EQ(bytes.find("Nicol\xF2"), std::string::npos);
    // Reading the export back gives the record's text again byte for byte, so the conversion loses
    // none of these characters.
    EXPECT_NE(PeopleText::FromFile(bytes).find("Testo del messaggio:\n" + sms.text + "\n"),
              std::string::npos);
    ASSERT_TRUE(queue.Save());
    // The store's own file still has the single byte F2. Writing UTF-8 there would change the
    // format of the saved queue.
    EXPECT_NE(readAll(dir.file("sentSMS.dat")).find("Nicol\xF2"), std::string::npos);
}

TEST_F(QueueCommandsTest, ExportFileThatCannotBeCreated)
{
    const Position a = archived("Mario", clock);
    show();
    select(List::Archive, {a});
    // A folder where the file should go, and a file in a folder that does not exist.
    const std::string folder = dir.file("occupied.txt");
    // Creates a folder at the very path of the export, so no file can be made there. The second
    // path of the loop fails for another reason: its parent folder does not exist.
    QDir().mkpath(QString::fromStdString(folder));
    ScriptedChoosers chooser;
    for (const std::string& path : {folder, dir.file("missing/export.txt")}) {
        SCOPED_TRACE(path);
        chooser.answer(path);
        boxes.expect("Impossibile creare il file");
        commands->HandleCommand(CommandId::kExportSelected);
        boxes.verify();
        EXPECT_EQ(boxes.shown().back().title, "Errore");
        EXPECT_EQ(boxes.shown().back().icon, MessageBox::Icon::Error);
    }
    // Nothing written anywhere, not even a temporary file.
    EXPECT_TRUE(QDir(QString::fromStdString(folder)).isEmpty());
    // This test never saves the store, so the temporary folder should hold no files at all, and
    // any name listed here was left by the failed export.
    const QStringList left = QDir(QString::fromStdString(dir.path())).entryList(QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
}

// --- Send again, edit ---

TEST_F(QueueCommandsTest, SendAgainQueuesACopyNowWhenItWentAtItsTime)
{
    const int32_t then = clock - 3 * 86400;
    // Sent at its own due time, so sending it again must move both times to now; the old ones lie
    // three days back.
    const Position onTime = archived("Puntuale", then);
    // Delivered by a provider that schedules itself: time and due time differ and stay.
    SmsRecord early = message("Anticipato", clock + 3600);
    // With time an hour ahead and due time 0 the two differ, and the copy has to carry both
    // unchanged.
    early.dueTime = 0;
    const Position early_ = queue.MoveToArchive(queue.Add(early), then);
    queued("Futuro", clock + 7200);
    std::vector<int32_t> armedFor;
    armSchedule = [&](int32_t due) { armedFor.push_back(due); };
    show();
    select(List::Archive, {onTime, early_});

    commands->HandleCommand(CommandId::kSendAgain);
    // The store goes by due time: 0, then clock, then clock + 7200. The tree, checked below, goes
    // by time: clock, clock + 3600, clock + 7200. That is why the first two names change places.
    ASSERT_EQ(names(List::Queue), (std::vector<std::string>{"Anticipato", "Puntuale", "Futuro"}));
    // The copies are new records with positions of their own, so they are looked up by their place
    // in the list and not by the archive positions above.
    const std::vector<Position> positions = queue.Positions(List::Queue);
    const SmsRecord again = *queue.Copy(List::Queue, positions[1]);
    EXPECT_EQ(again.time, clock);
    EXPECT_EQ(again.dueTime, clock);
    EXPECT_EQ(again.state, SmsRecord::Waiting);
    const SmsRecord kept = *queue.Copy(List::Queue, positions[0]);
    EXPECT_EQ(kept.time, clock + 3600);
    EXPECT_EQ(kept.dueTime, 0);
    EXPECT_EQ(names(List::Archive).size(), 2u) << "the sent messages stay in the archive";
    EXPECT_EQ(savedNames(List::Queue).size(), 3u);
    EXPECT_EQ(shownNames(Item::Kind::QueueFolder),
              (std::vector<std::string>{"Puntuale", "Anticipato", "Futuro"}));
    EXPECT_EQ(tree->CurrentItem().kind, Item::Kind::None);
    // Called once for two copies, and with 0, the due time of the first record in the queue,
    // rather than with the time of a copy just added.
    EXPECT_EQ(armedFor, std::vector<int32_t>{0}) << "the schedule follows the first queue record";

    // Without a schedule of the page's own, sending starts when "UseTimer" is set.
    armSchedule = nullptr;
    options.useTimer = true;
    show();
    select(List::Archive, {onTime});
    // The schedule hook is empty now, so the command falls back on startSending. With a hook in
    // place the earlier part of the test armed the schedule instead.
    commands->HandleCommand(CommandId::kSendAgain);
    EXPECT_EQ(startSendings, 1);
}

TEST_F(QueueCommandsTest, EditLoadsACopyAndLeavesTheRecordBeingSentAlone)
{
    const Position busy = queued("Occupato", clock - 60, SmsRecord::Sending);
    const Position waiting = queued("Attesa", clock + 60);
    const Position sent = archived("Spedito", clock - 600);
    queue.Save();
    show();

    // Both edit commands have to leave a record in state Sending alone: nothing goes to the
    // editor, the tray is not called, the row stays current and the record stays in the queue.
    for (const int command : {CommandId::kEditMessage, CommandId::kEditAndRemove}) {
        select(List::Queue, {busy});
        commands->HandleCommand(command);
        EXPECT_TRUE(edited.empty());
        EXPECT_EQ(trayIdles, 0);
        EXPECT_EQ(tree->CurrentItem(), (Item{Item::Kind::QueueMessage, busy}));
        EXPECT_NE(queue.Find(List::Queue, busy), nullptr);
    }

    tree->clearSelection();
    select(List::Queue, {waiting});
    commands->HandleCommand(CommandId::kEditMessage);
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited[0].recipient.nome, "Attesa");
    EXPECT_EQ(trayIdles, 1);
    // After loading, the tree has no current message, while the record itself stays in the queue
    // because this command does not remove it.
    EXPECT_EQ(tree->CurrentItem().kind, Item::Kind::None);
    EXPECT_NE(queue.Find(List::Queue, waiting), nullptr);

    // A sent message is loaded and stays where it is, even with "remove".
    select(List::Archive, {sent});
    commands->HandleCommand(CommandId::kEditAndRemove);
    ASSERT_EQ(edited.size(), 2u);
    EXPECT_EQ(edited[1].recipient.nome, "Spedito");
    EXPECT_NE(queue.Find(List::Archive, sent), nullptr);
    // Still 1 from the waiting message: loading a sent one does not call the tray.
    EXPECT_EQ(trayIdles, 1);
}

TEST_F(QueueCommandsTest, EditAndRemoveTakesTheMessageOutOfTheQueue)
{
    queued("Resta", clock + 120);
    const Position waiting = queued("Modifica", clock + 60);
    queue.Save();
    show();
    select(List::Queue, {waiting});
    commands->HandleCommand(CommandId::kEditAndRemove);
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited[0].recipient.nome, "Modifica");
    // The hook receives the whole record although the queue no longer holds it afterwards, so what
    // it is given must not depend on the stored one.
    EXPECT_EQ(edited[0].text, "Ciao Modifica");
    EXPECT_EQ(names(List::Queue), std::vector<std::string>{"Resta"});
    EXPECT_EQ(savedNames(List::Queue), std::vector<std::string>{"Resta"});
    EXPECT_EQ(shownNames(Item::Kind::QueueFolder), std::vector<std::string>{"Resta"});
    EXPECT_EQ(trayIdles, 1);
}

// --- Enable and disable ---

// The queue file was not read at the start: a command's save is refused, and the commands say so.
TEST_F(QueueCommandsTest, ACommandWhoseSaveIsRefusedSaysSo)
{
    const std::string queueFile = dir.path() + "/" + SmsQueue::kQueueFile;
    // A folder in the place of the queue file makes the load fail, even for a user who may read
    // anything. The store then refuses to write that file, so it is not replaced by a queue that
    // was never read.
    test::writeUnreadable(queueFile, "", test::Unreadable::FolderInPlace);
    queue.Load(); // the load's own report is the page's to show
    queued("Anna", clock);
    show();
    boxes.expect("Il file \"" + queueFile + "\" non è stato letto all'avvio (È una cartella)");
    commands->HandleCommand(CommandId::kDisableAll);
    boxes.verify();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Errore");
    EXPECT_EQ(boxes.shown()[0].icon, MessageBox::Icon::Warning);
    // The refused save does not undo the change or drop the record; it is just missing on disk.
    EXPECT_EQ(names(List::Queue), std::vector<std::string>{"Anna"}) << "kept in memory";
}

TEST_F(QueueCommandsTest, EnableAndDisableLeaveTheRecordBeingSentAlone)
{
    const Position timed = queued("Orario", clock + 600, SmsRecord::Disabled);
    const Position failed = queued("Fallito", 0, SmsRecord::Failed);
    const Position busy = queued("Occupato", clock - 60, SmsRecord::Sending);
    const Position sent = archived("Spedito", clock - 600);
    show();
    // Looks the three records up anew at each call, so the values are those of the moment. The
    // commands used here remove nothing, so the pointers can be dereferenced.
    auto states = [&] {
        return std::vector<int>{queue.Find(List::Queue, timed)->state, queue.Find(List::Queue, failed)->state,
                                queue.Find(List::Queue, busy)->state};
    };

    options.useTimer = true;
    commands->HandleCommand(CommandId::kEnableAll);
    // Disabled and Failed both become Waiting; the one being sent keeps its state, since changing
    // it would disturb a run in progress.
    EXPECT_EQ(states(), (std::vector<int>{SmsRecord::Waiting, SmsRecord::Waiting, SmsRecord::Sending}));
    // The plain tick, even for a message with a time.
    EXPECT_EQ(picture(timed), QueuePicture::Waiting);
    EXPECT_EQ(picture(busy), QueuePicture::Sending);
    EXPECT_EQ(trayIdles, 1);
    EXPECT_EQ(startSendings, 1);
    {
        SmsQueue reloaded(dir.path());
        reloaded.Load();
        // Read from the file by a store of its own, and through that store's own list of
        // positions, since those of the fixture's store need not hold in another one.
        EXPECT_EQ(reloaded.Find(List::Queue, reloaded.Positions(List::Queue)[0])->state, SmsRecord::Waiting);
    }

    commands->HandleCommand(CommandId::kDisableAll);
    EXPECT_EQ(states(), (std::vector<int>{SmsRecord::Disabled, SmsRecord::Disabled, SmsRecord::Sending}));
    EXPECT_EQ(picture(failed), QueuePicture::Disabled);
    // Still 1 from enabling: disabling never needs a run.
    EXPECT_EQ(startSendings, 1);

    // The selected ones only; sent messages in the selection are not touched.
    select(List::Queue, {timed, busy});
    commands->HandleCommand(CommandId::kEnableSelected);
    // Fallito was not selected and stays disabled, and the selected record being sent is passed
    // over without hindering the other.
    EXPECT_EQ(states(), (std::vector<int>{SmsRecord::Waiting, SmsRecord::Disabled, SmsRecord::Sending}));
    EXPECT_EQ(startSendings, 1) << "enabling a selection does not start sending";
    commands->HandleCommand(CommandId::kDisableSelected);
    EXPECT_EQ(states(), (std::vector<int>{SmsRecord::Disabled, SmsRecord::Disabled, SmsRecord::Sending}));
    tree->clearSelection();
    select(List::Archive, {sent});
    commands->HandleCommand(CommandId::kDisableSelected);
    // The command addresses waiting messages. A sent one must keep its state, or the archive would
    // hold a disabled record.
    EXPECT_EQ(queue.Find(List::Archive, sent)->state, SmsRecord::Sent);
}

} // namespace
