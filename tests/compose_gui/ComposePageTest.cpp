#include "compose/ComposePage.h"
#include "common/Clock.h"
#include "delivery/DeliveryRoute.h"
#include "widgets/CommandIds.h"

#include "RomeTime.h"
#include "ScriptedMessageBox.h"
#include "TempDir.h"
#include "TestRoute.h"
#include "WidgetTest.h"
#include "compose/MessageTextEdit.h"
#include "gateway/GatewayProvider.h"
#include "phonebook/ContactListView.h"
#include "phonebook/PhoneBook.h"
#include "platform/SoundPlayer.h"
#include "settings/Options.h"
#include "shell/MainMenu.h"
#include "shell/MainWindowModel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace quillon;
using quillon::test::ScriptedMessageBox;
using quillon::test::TempDir;
using quillon::test::writeAll;

namespace {

// Keeps the beeps in the order they were asked for and plays nothing, so a test can count them.
class RecordingSound : public SoundPlayer
{
public:
    void PlayFile(const std::string&) override {}
    void PlayBeep(Beep beep) override { beeps.push_back(beep); }
    std::vector<Beep> beeps;
};

// intpref is not set here; its default is the "39" that the page shows for a new temporary
// recipient.
Contact person(std::string nome, std::string oppref, std::string numero)
{
    Contact c;
    c.nome = std::move(nome);
    c.cognome = "Rossi";
    c.oppref = std::move(oppref);
    c.numero = std::move(numero);
    return c;
}

using test::control;

class ComposePageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pickers hold local dates and times, so the zone has to be fixed before a page turns
        // them into seconds. Otherwise the expected values would depend on the machine.
        test::useRomeTime();
        m_provider.name = "Marrowby";
        m_provider.maxChars = 160;
        m_options.defaultMessage.sender = person("Io", "333", "7654321");
        m_templ.header.clear();
        m_templ.signature.clear();
        for (const Contact& c : {person("Anna", "347", "1111111"), person("Bruno", "348", "2222222"),
                                 person("Carla", "349", "3333333"), person("Dario", "340", "4444444")})
            m_book.AddContact(c);
        // One line ends in CR LF and the other in LF, and both have a space before the end: the
        // line end must go and the space must stay, since it separates the header from the text.
        writeAll(m_program.file("subjects.txt"), "Ciao <name>! \r\nNotizie: \n");
        writeAll(m_program.file("signs.txt"), " -- <sender>\n");
    }

    // Builds the page from the members as they are now. The route is handed over as a callback, so
    // a test can replace m_route while the page is open; m_menu is passed as a pointer and has to
    // be set before this call.
    ComposePage& open()
    {
        ComposePageSetup setup{
            .templateMessage = m_templ,
            .options = m_options,
            .provider = m_provider,
            .phoneBook = m_book,
            .counters = m_counters,
            .showCounters = [this] { ++m_countersShown; },
            .programFolder = m_program.path(),
            .dataFolder = m_data.path(),
            .menu = m_menu,
            .sound = &m_sound,
            .ensureLogin = [](SmsRecord&) { return true; },
            .queueMessages =
                [this](const std::vector<SmsRecord>& records) {
                    // Calls and records are counted apart: m_queued grows over several calls, so
                    // its size alone could not show that a batch came in one piece.
                    ++m_queueCalls;
                    m_queued.insert(m_queued.end(), records.begin(), records.end());
                    return true;
                },
            .currentRoute = [this]() -> const DeliveryRoute* { return m_route.get(); },
        };
        m_page = std::make_unique<ComposePage>(std::move(setup));
        m_page->resize(900, 560);
        return *m_page;
    }

    // Focus moves only in an active window, so tests that type, tab or rely on a lost focus call
    // this after open(). The fatal assertion needs a function returning void and leaves only this
    // helper, not the test that called it.
    void showActive()
    {
        m_page->show();
        QApplication::setActiveWindow(m_page.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_page.get()));
    }

    template <typename W> W* find(int id) { return control<W>(*m_page, id); }
    MessageTextEdit* text() { return m_page->textEdit(); }

    // Selects the rows of the contacts with these names, in the list's order.
    void selectContacts(std::initializer_list<const char*> names)
    {
        ContactListView* list = m_page->list();
        // Starts from nothing selected, so that afterwards the selection is exactly the named
        // contacts.
        list->DeselectAll();
        for (int row = 0; row < list->model().rowCount(); ++row) {
            for (const char* name : names) {
                if (list->GetContactAt(row)->nome == name)
                    list->SelectRow(row);
            }
        }
    }

    TempDir m_program;
    TempDir m_data;
    Options m_options;
    GatewayProvider m_provider;
    // The current route; none: the provider's rules.
    std::unique_ptr<test::TestRoute> m_route;
    PhoneBook m_book;
    SmsCounters m_counters;
    SmsRecord m_templ;
    RecordingSound m_sound;
    std::vector<SmsRecord> m_queued;
    int m_queueCalls = 0;
    int m_countersShown = 0;
    // Points to a menu owned by the test. A test that sets it must destroy the page before that
    // menu goes out of scope.
    MainMenu* m_menu = nullptr;
    // Declared last so that it is destroyed first: the page works on the template, counters,
    // options and phonebook above and must not outlive them.
    std::unique_ptr<ComposePage> m_page;
};

} // namespace

TEST_F(ComposePageTest, OpensWithTheListsTheTemplatesRecipientAndTheProvidersLimit)
{
    m_templ.recipient = person("carla", "349", "3333333"); // the name ignoring case
    m_templ.header = "Notizie: ";
    // Another provider's name, left from an earlier message; opening the page must replace it with
    // the current one.
    m_templ.provider = "Altro";
    ComposePage& page = open();

    auto* header = find<QComboBox>(ComposePage::kHeader);
    // The two lines of the file plus an empty first entry, which stands for no header.
    ASSERT_EQ(header->count(), 3);
    EXPECT_EQ(header->itemText(0), "");
    EXPECT_EQ(header->itemText(1), "Ciao <name>! ");
    EXPECT_EQ(header->itemText(2), "Notizie: ");
    EXPECT_EQ(header->currentText(), "Notizie: ");
    auto* signature = find<QComboBox>(ComposePage::kSignature);
    ASSERT_EQ(signature->count(), 2);
    EXPECT_EQ(signature->itemText(1), " -- <sender>");

    ASSERT_EQ(page.list()->SelectedCount(), 1);
    EXPECT_EQ(page.list()->GetCurrentContact().nome, "Carla");
    // Without a route the page falls back on the provider, for the name in the template and for
    // the limit of 160.
    EXPECT_EQ(m_templ.provider, "Marrowby");
    EXPECT_EQ(m_counters.maxLength, 160);
    EXPECT_EQ(m_counters.charsLeft, 160);
    for (int column : {0, 4, 5, 6, 7, 8})
        EXPECT_FALSE(page.list()->IsColumnVisible(column)) << column;
    for (int column : {1, 2, 3})
        EXPECT_TRUE(page.list()->IsColumnVisible(column)) << column;
    EXPECT_EQ(find<QPushButton>(ComposePage::kQueueButton)->toolTip(), "Invia o accoda i messaggi");
    EXPECT_FALSE(find<QLineEdit>(ComposePage::kTemporaryNumero)->isEnabled());
    EXPECT_EQ(find<QLineEdit>(ComposePage::kTemporaryIntpref)->text(), "39");

    // A rebuild of the list after a phonebook change keeps the chosen recipients.
    m_book.AddContact(person("Zeno", "320", "9999999"));
    ASSERT_EQ(page.list()->SelectedCount(), 1);
    EXPECT_EQ(page.list()->GetCurrentContact().nome, "Carla");
}

TEST_F(ComposePageTest, HeaderAndSignatureListsReadUtf8AndWindows1252Files)
{
    // A header list saved by a UTF-8 editor (with a byte order mark) beside a signature list saved in
    // Windows-1252: both show the letters their author typed.
    writeAll(m_program.file("subjects.txt"),
             "\xEF\xBB\xBFNovit\xC3\xA0: \r\nCaff\xC3\xA8 da 2 \xE2\x82\xAC?\r\n");
    writeAll(m_program.file("signs.txt"), " -- Nicol\xF2\r\n");
    open();

    auto* header = find<QComboBox>(ComposePage::kHeader);
    ASSERT_EQ(header->count(), 3);
    // If the byte order mark stuck to the first line, this entry would not equal "Novità: ".
    EXPECT_EQ(header->itemText(1), QString::fromUtf8("Novità: "));
    EXPECT_EQ(header->itemText(2), QString::fromUtf8("Caffè da 2 €?"));
    auto* signature = find<QComboBox>(ComposePage::kSignature);
    ASSERT_EQ(signature->count(), 2);
    EXPECT_EQ(signature->itemText(1), QString::fromUtf8(" -- Nicolò"));
}

TEST_F(ComposePageTest, SecondPartOfFourHundredCharactersIsColouredWithoutAnEditOrAnUndoStep)
{
    m_options.allowSplitting = true;
    // The options keep a colour with red in the lowest byte: 0x00102030 is red 0x30, green 0x20,
    // blue 0x10, as in color1 below.
    m_options.color1 = 0x00102030;
    m_options.color2 = 0x0000C000;
    open();
    // Recolouring changes character formats in the document, which could raise textChanged again.
    // The spy shows that the single insertion is the only change reported.
    QSignalSpy changes(text(), &QTextEdit::textChanged);
    text()->insertPlainText(QString(400, QLatin1Char('x')));
    ASSERT_EQ(changes.count(), 1);

    const QColor color1(0x30, 0x20, 0x10);
    const QColor color2(0x00, 0xC0, 0x00);
    // The positions are the edges of the parts: 0 to 159 and 320 to 399 take the first colour, 160
    // to 319 the second.
    for (int position : {0, 159, 320, 399})
        EXPECT_EQ(text()->ColourAt(position), color1) << position;
    for (int position : {160, 200, 319})
        EXPECT_EQ(text()->ColourAt(position), color2) << position;
    EXPECT_EQ(m_counters.smsCount, 3);
    EXPECT_EQ(m_counters.charsTyped, 400);
    // Three parts of 160 hold 480 characters, and 480 - 400 leaves 80.
    EXPECT_EQ(m_counters.charsLeft, 80);
    EXPECT_EQ(m_counters.cursorPos, 400);
    EXPECT_EQ(m_templ.text, std::string(400, 'x'));

    // Colouring again in other colours is neither a change of the text nor a step to undo.
    m_options.color2 = 0x000000FF;
    // The page does not notice a changed option by itself; Recount() makes it read the colours
    // again.
    m_page->Recount();
    EXPECT_EQ(text()->ColourAt(200), QColor(0xFF, 0, 0));
    EXPECT_EQ(changes.count(), 1);
    // The insertion is the one step to undo. Had the colouring added its own, the undo below would
    // take back a colour and leave the text.
    EXPECT_EQ(text()->document()->availableUndoSteps(), 1);
    text()->undo();
    EXPECT_TRUE(text()->PlainText().isEmpty());

    // Without "DifferentColors" the whole text has the first colour.
    text()->redo();
    m_options.differentColors = false;
    m_page->Recount();
    EXPECT_EQ(text()->ColourAt(200), color1);
    EXPECT_TRUE(text()->SecondColourRanges().empty());
}

// A phone network route counts as the network does: septets of GSM 7-bit (the euro sign two of them),
// 153 a part once there are several, no numbered headers; a character GSM lacks turns the whole message
// into UCS-2 parts of 67. The colours follow the same cut, and the record names the route.
TEST_F(ComposePageTest, CountersAndColoursFollowAPhoneNetworkRoute)
{
    m_options.allowSplitting = true;
    m_options.color1 = 0x00102030;
    m_options.color2 = 0x0000C000;
    // Set before open(), because the page writes the route's name and limit into the template and
    // the counters when it starts.
    m_route = std::make_unique<test::TestRoute>("Telefono");
    open();
    EXPECT_EQ(m_templ.provider, "Telefono");
    EXPECT_EQ(m_counters.maxLength, 160);

    text()->insertPlainText(QString(150, QLatin1Char('x')) + QString::fromUtf8("€"));
    // 150 + 2 = 152 septets still fit one message, so the limit is the full 160 and not yet the
    // 153 of a part.
    EXPECT_EQ(m_counters.smsCount, 1);
    EXPECT_EQ(m_counters.maxLength, 160);
    EXPECT_EQ(m_counters.charsLeft, 8) << "150 septets and two for the euro sign";

    text()->insertPlainText(QString(20, QLatin1Char('y')));
    EXPECT_EQ(m_counters.smsCount, 2);
    EXPECT_EQ(m_counters.maxLength, 153);
    // 150 + 2 + 20 = 172 septets: 153 in the first part (the euro sign whole), 19 in the second.
    EXPECT_EQ(m_counters.charsLeft, 153 - 19);
    const QColor color1(0x30, 0x20, 0x10);
    const QColor color2(0x00, 0xC0, 0x00);
    EXPECT_EQ(text()->ColourAt(150), color1) << "the euro sign stays in the first part";
    // The euro sign at index 150 brings the first part to 152 septets and the "y" at index 151
    // fills the 153rd, so index 152 opens the second part. Positions count characters here, not
    // septets.
    EXPECT_EQ(text()->ColourAt(152), color2);

    text()->insertPlainText(QString::fromUtf8("á"));
    EXPECT_EQ(m_counters.maxLength, 67);
    // 150 + 1 + 20 + 1 characters make 172, cut into 67, 67 and 38. The letter added at the very
    // end moves every earlier cut, so the colours have to be worked out again from the start.
    EXPECT_EQ(m_counters.smsCount, 3) << "172 UCS-2 characters";
    EXPECT_EQ(text()->ColourAt(66), color1);
    EXPECT_EQ(text()->ColourAt(67), color2);
}

// With splitting off only the first part could be sent: what follows it is greyed, never in the second
// colour of a part that would go; ticking splitting on colours the parts again.
TEST_F(ComposePageTest, WithSplittingOffTheTextBeyondTheFirstPartIsNotColouredAsAPart)
{
    m_options.allowSplitting = false;
    m_options.color1 = 0x00102030;
    m_options.color2 = 0x0000C000;
    open();
    text()->insertPlainText(QString(400, QLatin1Char('x')));

    const QColor color1(0x30, 0x20, 0x10);
    const QColor color2(0x00, 0xC0, 0x00);
    for (int position : {0, 159})
        EXPECT_EQ(text()->ColourAt(position), color1) << position;
    // The grey itself is not fixed by the test: it is read once, must differ from both part
    // colours and must be the same up to the end of the text.
    const QColor beyond = text()->ColourAt(160);
    EXPECT_NE(beyond, color1);
    EXPECT_NE(beyond, color2);
    for (int position : {200, 319, 320, 399})
        EXPECT_EQ(text()->ColourAt(position), beyond) << position;
    m_page->show();
    test::saveScreenshot(m_page.get(), QStringLiteral("compose_page_splitting_off"));

    // A text that fits is all in the first colour.
    text()->ClearAll();
    // Exactly the limit: at 160 characters nothing lies beyond the first part.
    text()->insertPlainText(QString(160, QLatin1Char('x')));
    EXPECT_EQ(text()->ColourAt(159), color1);
    EXPECT_TRUE(text()->SecondColourRanges().empty());

    // Back to 400 characters, now with splitting on: position 200 falls in the second part and 399
    // in the third, which has the first colour again.
    text()->insertPlainText(QString(240, QLatin1Char('x')));
    m_options.allowSplitting = true;
    m_page->Recount();
    EXPECT_EQ(text()->ColourAt(200), color2);
    EXPECT_EQ(text()->ColourAt(399), color1);
}

TEST_F(ComposePageTest, SelectionUpdatesOnlyTheCursorCounters)
{
    open();
    text()->insertPlainText(QStringLiteral("ciao a tutti"));
    // Read after the insertion, so that only the cursor moves below can raise it.
    const int shown = m_countersShown;
    QTextCursor cursor = text()->textCursor();
    cursor.setPosition(2);
    // The anchor stays at 2 and the cursor goes to 6, so four characters are selected. While there
    // is a selection the cursor position is reported as 0.
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    text()->setTextCursor(cursor);
    EXPECT_EQ(m_counters.cursorPos, 0);
    EXPECT_EQ(m_counters.charsSelected, 4);
    // Without KeepAnchor the move drops the selection, and the position counts again.
    cursor.setPosition(5);
    text()->setTextCursor(cursor);
    EXPECT_EQ(m_counters.cursorPos, 5);
    EXPECT_EQ(m_counters.charsSelected, 0);
    EXPECT_GT(m_countersShown, shown);
    EXPECT_EQ(m_counters.charsTyped, 12);
}

TEST_F(ComposePageTest, TemporaryRecipientFieldsMoveTheFocusOnAsTheyFill)
{
    open();
    showActive();
    auto* on = find<QCheckBox>(ComposePage::kTemporaryOn);
    auto* intpref = find<QLineEdit>(ComposePage::kTemporaryIntpref);
    auto* oppref = find<QLineEdit>(ComposePage::kTemporaryOppref);
    auto* numero = find<QLineEdit>(ComposePage::kTemporaryNumero);
    on->setChecked(true);
    EXPECT_TRUE(intpref->isEnabled());
    EXPECT_FALSE(m_page->list()->isEnabled());

    intpref->clear();
    // Some text has to be there already, so that the test can see it selected when the focus
    // arrives.
    oppref->setText(QStringLiteral("320"));
    intpref->setFocus();
    QTest::keyClicks(intpref, QStringLiteral("39"));
    ASSERT_TRUE(oppref->hasFocus());
    // The old prefix is selected on arrival, so the digits typed next replace "320" instead of
    // being added to it.
    EXPECT_EQ(oppref->selectedText(), "320");
    // The operator prefix passes the focus on at its third digit, the international one at its
    // second.
    QTest::keyClicks(oppref, QStringLiteral("347"));
    EXPECT_TRUE(numero->hasFocus());
    EXPECT_EQ(oppref->text(), "347");

    // Deleting back to two characters stays in the field.
    intpref->setFocus();
    intpref->setText(QStringLiteral("390"));
    // Puts the cursor at the end without selecting anything, so that Backspace removes just the 0.
    // The field then holds two characters, the length that moves the focus on when typed.
    intpref->end(false);
    QTest::keyClick(intpref, Qt::Key_Backspace);
    EXPECT_TRUE(intpref->hasFocus());

    on->setChecked(false);
    EXPECT_FALSE(numero->isEnabled());
    EXPECT_TRUE(m_page->list()->isEnabled());
}

TEST_F(ComposePageTest, ScheduleFollowsEitherPicker)
{
    open();
    auto* schedule = find<QCheckBox>(ComposePage::kSchedule);
    auto* date = find<QDateEdit>(ComposePage::kDate);
    auto* time = find<QTimeEdit>(ComposePage::kTime);
    EXPECT_FALSE(date->isEnabled());
    date->setDate(QDate(2024, 7, 10));
    time->setTime(QTime(9, 30, 0));
    EXPECT_EQ(m_page->ScheduledTime(), 0);

    // Ticked, the pickers propose the next mark from now; then the schedule follows what they say.
    schedule->setChecked(true);
    EXPECT_TRUE(time->isEnabled());
    EXPECT_GT(m_page->ScheduledTime(), test::romeTime(2024, 7, 10, 9, 30));
    date->setDate(QDate(2024, 7, 10));
    time->setTime(QTime(9, 30, 0));
    EXPECT_EQ(m_page->ScheduledTime(), test::romeTime(2024, 7, 10, 9, 30));
    time->setTime(QTime(18, 45, 15));
    EXPECT_EQ(m_page->ScheduledTime(), test::romeTime(2024, 7, 10, 18, 45) + 15);
    date->setDate(QDate(2024, 12, 24)); // winter time
    EXPECT_EQ(m_page->ScheduledTime(), test::romeTime(2024, 12, 24, 18, 45) + 15);

    schedule->setChecked(false);
    EXPECT_EQ(m_page->ScheduledTime(), 0);
    EXPECT_FALSE(date->isEnabled());
}

TEST_F(ComposePageTest, LoadingAMessageToANumberOutsideThePhonebookFillsTheTemporaryRecipient)
{
    open();
    SmsRecord record;
    record.text = "Ci vediamo alle 8";
    record.header = "Notizie: ";
    record.signature = " -- Io";
    record.time = test::romeTime(2024, 5, 2, 20, 15);
    // This number is not among the four contacts of the phonebook, so the page has to use the
    // temporary recipient to show it.
    record.recipient = person("Franco", "320", "5550001");
    record.recipient.descrizione = "lavoro";
    m_page->LoadMessage(record);

    EXPECT_EQ(text()->PlainText(), "Ci vediamo alle 8");
    EXPECT_EQ(find<QComboBox>(ComposePage::kHeader)->currentText(), "Notizie: ");
    EXPECT_EQ(find<QComboBox>(ComposePage::kSignature)->currentText(), " -- Io");
    EXPECT_EQ(m_templ.header, "Notizie: ");
    EXPECT_EQ(m_templ.signature, " -- Io");
    EXPECT_EQ(m_templ.text, "Ci vediamo alle 8");
    // A time other than 0 in the record switches scheduling on and fills both pickers.
    EXPECT_TRUE(find<QCheckBox>(ComposePage::kSchedule)->isChecked());
    EXPECT_EQ(m_page->ScheduledTime(), record.time);
    EXPECT_EQ(find<QDateEdit>(ComposePage::kDate)->date(), QDate(2024, 5, 2));
    EXPECT_EQ(find<QTimeEdit>(ComposePage::kTime)->time(), QTime(20, 15));

    EXPECT_TRUE(find<QCheckBox>(ComposePage::kTemporaryOn)->isChecked());
    EXPECT_EQ(find<QLineEdit>(ComposePage::kTemporaryName)->text(), "Franco");
    EXPECT_EQ(find<QLineEdit>(ComposePage::kTemporaryIntpref)->text(), "39");
    EXPECT_EQ(find<QLineEdit>(ComposePage::kTemporaryOppref)->text(), "320");
    EXPECT_EQ(find<QLineEdit>(ComposePage::kTemporaryNumero)->text(), "5550001");
    EXPECT_TRUE(find<QLineEdit>(ComposePage::kTemporaryNumero)->isEnabled());
    EXPECT_FALSE(m_page->list()->isEnabled());
    EXPECT_EQ(m_counters.charsTyped, 17);
    EXPECT_EQ(m_counters.smsCount, 1);

    // Queued again, it goes to the same number with what it carried.
    ASSERT_TRUE(m_page->QueueMessage());
    ASSERT_EQ(m_queued.size(), 1u);
    EXPECT_EQ(m_queued[0].recipient.GetFullNumber(), record.recipient.GetFullNumber());
    EXPECT_EQ(m_queued[0].recipient.nome, "Franco");
    EXPECT_EQ(m_queued[0].recipient.descrizione, "lavoro");
    EXPECT_EQ(m_queued[0].time, record.time);

    // A message to a contact of the phonebook selects it and leaves the temporary recipient.
    record.recipient = person("Bruno", "348", "2222222");
    record.time = 0;
    m_page->LoadMessage(record);
    EXPECT_FALSE(find<QCheckBox>(ComposePage::kTemporaryOn)->isChecked());
    EXPECT_FALSE(find<QCheckBox>(ComposePage::kSchedule)->isChecked());
    EXPECT_EQ(m_page->ScheduledTime(), 0);
    ASSERT_EQ(m_page->list()->SelectedCount(), 1);
    EXPECT_EQ(m_page->list()->GetCurrentContact().nome, "Bruno");
}

TEST_F(ComposePageTest, ThreeContactsAndACopyToTheSenderQueueFourRecordsAtOnce)
{
    // Read when the page opens, so it has to be set first; it gives the tick box its starting
    // state.
    m_options.sendCopyToSender = true;
    m_templ.header = "Ciao <name>! ";
    open();
    EXPECT_TRUE(find<QCheckBox>(ComposePage::kCopyToSender)->isChecked());
    find<QCheckBox>(ComposePage::kFlash)->setChecked(true);
    // The tick reaches the template at once, before anything is queued.
    EXPECT_TRUE(m_templ.flash);
    text()->insertPlainText(QStringLiteral("Festa sabato"));
    // Named out of order on purpose: the records must follow the list's order, not the order of
    // selection.
    selectContacts({"Dario", "Anna", "Carla"});

    QTest::mouseClick(find<QPushButton>(ComposePage::kQueueButton), Qt::LeftButton);
    EXPECT_EQ(m_queueCalls, 1);
    ASSERT_EQ(m_queued.size(), 4u);
    std::vector<std::string> names;
    for (const SmsRecord& sms : m_queued) {
        names.push_back(sms.recipient.nome);
        EXPECT_EQ(sms.text, "Festa sabato");
        EXPECT_EQ(sms.header, "Ciao <name>! ");
        EXPECT_TRUE(sms.flash);
    }
    // The list shows the contacts by name.
    EXPECT_EQ(names, (std::vector<std::string>{"Anna", "Carla", "Dario", "Io"}));
    EXPECT_EQ(m_queued.back().recipient.numero, "7654321");
    // One beep for the whole batch, not one for each of the four records.
    ASSERT_EQ(m_sound.beeps.size(), 1u);
    EXPECT_EQ(m_sound.beeps[0], SoundPlayer::Beep::Default);
    // Without "ClearText" the text stays.
    EXPECT_EQ(text()->PlainText(), "Festa sabato");

    // The function key's command takes the same way.
    ScriptedMessageBox boxes;
    boxes.expect("Non è stato impostato il testo del messaggio");
    text()->ClearAll();
    // The result says that the page knows the command, not that something was queued: with an
    // empty text it is still true, while the box appears and m_queued stays at four.
    EXPECT_TRUE(m_page->HandleCommand(32851));
    boxes.verify();
    EXPECT_EQ(m_queued.size(), 4u);
}

// A message names the route that was current when it was queued; a later change of the current route
// (the options) is for the messages queued after it.
TEST_F(ComposePageTest, QueuedMessagesNameTheCurrentRoute)
{
    m_route = std::make_unique<test::TestRoute>("Telefono");
    open();
    text()->insertPlainText(QStringLiteral("Domani si parte"));
    selectContacts({"Bruno"});
    ASSERT_TRUE(m_page->QueueMessage());
    // The first route is destroyed here with the page still open, so the page has to ask
    // currentRoute again for each message and must not keep the old pointer. The record already
    // queued keeps the name "Telefono" as text.
    m_route = std::make_unique<test::TestRoute>("Modem");
    selectContacts({"Anna"});
    // The text is still in the field from the first message, because "ClearText" is off.
    ASSERT_TRUE(m_page->QueueMessage());
    ASSERT_EQ(m_queued.size(), 2u);
    EXPECT_EQ(m_queued[0].provider, "Telefono");
    EXPECT_EQ(m_queued[1].provider, "Modem");
}

TEST_F(ComposePageTest, ClearTextEmptiesTheTextAfterQueueingButKeepsHeaderAndSignature)
{
    m_options.clearText = true;
    m_templ.header = "Notizie: ";
    m_templ.signature = " -- Io";
    open();
    text()->insertPlainText(QStringLiteral("Domani si parte"));
    selectContacts({"Bruno"});
    ASSERT_TRUE(m_page->QueueMessage());
    ASSERT_EQ(m_queued.size(), 1u);
    // The records must be made before the field is emptied: clearing also empties the template's
    // text, which they are copied from.
    EXPECT_EQ(m_queued[0].text, "Domani si parte");
    EXPECT_TRUE(text()->PlainText().isEmpty());
    EXPECT_TRUE(m_templ.text.empty());
    EXPECT_EQ(m_counters.charsTyped, 0);
    EXPECT_EQ(find<QComboBox>(ComposePage::kHeader)->currentText(), "Notizie: ");
    EXPECT_EQ(find<QComboBox>(ComposePage::kSignature)->currentText(), " -- Io");
    EXPECT_EQ(m_templ.header, "Notizie: ");
    EXPECT_EQ(m_templ.signature, " -- Io");
}

TEST_F(ComposePageTest, HeaderTooLongShowsTheMessageAndKeepsTheCounters)
{
    open();
    text()->insertPlainText(QStringLiteral("ciao"));
    // A copy, since the page changes m_counters in place.
    const SmsCounters before = m_counters;
    ScriptedMessageBox boxes;
    // Scripted before the edit, because setting the combo's text runs the count and shows the box
    // straight away.
    boxes.expect("Intestazione troppo lunga o lunghezza massima del messaggio troppo piccola");
    // One character more than the limit of 160, so the header alone fills a message and no part
    // could carry any text.
    find<QComboBox>(ComposePage::kHeader)->setEditText(QString(161, QLatin1Char('h')));
    boxes.verify();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Errore");
    EXPECT_EQ(boxes.shown()[0].icon, MessageBox::Icon::Warning);
    EXPECT_EQ(m_counters.charsLeft, before.charsLeft);
    EXPECT_EQ(m_counters.smsCount, before.smsCount);
    // The refusal concerns the count only: the template still takes the header as typed, so
    // template and field agree.
    EXPECT_EQ(m_templ.header, std::string(161, 'h'));
}

TEST_F(ComposePageTest, PreviewsUseTheContactChosenInTheList)
{
    open();
    // The preview's contact is taken over when the list loses the focus, and that happens only in
    // an active window.
    showActive();
    auto* header = find<QComboBox>(ComposePage::kHeader);
    header->setEditText(QStringLiteral("Ciao <name>! "));
    // With no signature the preview is a hint to the user, in Windows-1252: \xE0 is the "à".
    EXPECT_EQ(m_page->SignaturePreview(),
              "Inserisci qui una firma che verr\xE0 aggiunta alla fine del messaggio");

    // The list must have the focus first, or moving it to the header would not count as the list
    // losing it.
    m_page->list()->setFocus();
    selectContacts({"Dario"});
    header->setFocus(); // the list loses the focus
    EXPECT_EQ(m_templ.recipient.nome, "Dario");
    EXPECT_EQ(m_page->HeaderPreview(), "Ciao Dario! ");

    const std::string longSignature = std::string(90, 's') + "<name>";
    find<QComboBox>(ComposePage::kSignature)->setEditText(QString::fromLatin1(longSignature.c_str()));
    // With the name filled in the signature has 95 characters. The preview keeps the last 80, 75
    // of "s" and the 5 of "Dario", so the name is replaced before the cut.
    EXPECT_EQ(m_page->SignaturePreview(), std::string(75, 's') + "Dario");
}

TEST_F(ComposePageTest, EditingCommandsAndTextToolsWorkOnTheText)
{
    QMenuBar bar;
    MainMenu menu(&bar);
    // Set before open(), which hands the pointer to the page.
    m_menu = &menu;
    open();
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* html = new QMimeData;
    html->setHtml(QStringLiteral("<b>grassetto</b>"));
    // The clipboard takes ownership of the object. It holds HTML without plain text, which the
    // page cannot use, so the paste command is disabled.
    clipboard->setMimeData(html);
    EXPECT_FALSE(menu.action(CommandId::kPaste)->isEnabled());

    // Pasted text loses its formatting.
    auto* both = new QMimeData;
    both->setHtml(QStringLiteral("<b>ciao</b>"));
    both->setText(QStringLiteral("ciao"));
    clipboard->setMimeData(both);
    EXPECT_TRUE(menu.action(CommandId::kPaste)->isEnabled());
    EXPECT_TRUE(m_page->HandleCommand(CommandId::kPaste));
    EXPECT_EQ(text()->PlainText(), "ciao");
    QTextCursor cursor(text()->document());
    cursor.setPosition(2);
    // At position 2 the cursor reports the format of the pasted letters; bold would mean that the
    // HTML had been used instead of the plain text.
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Normal);
    EXPECT_EQ(m_templ.text, "ciao");

    text()->insertPlainText(QStringLiteral(" a tutti"));
    cursor.setPosition(0);
    // Selects "ciao " with its space, five characters, so that "a tutti" remains.
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    text()->setTextCursor(cursor);
    EXPECT_TRUE(m_page->HandleCommand(CommandId::kDeleteSelection));
    EXPECT_EQ(text()->PlainText(), "a tutti");

    // "&Rimuovi gli spazi": the text field shows the result and the counters follow.
    EXPECT_TRUE(m_page->HandleCommand(32847));
    EXPECT_EQ(text()->PlainText(), "ATutti");
    EXPECT_EQ(m_templ.text, "ATutti");
    EXPECT_EQ(m_counters.charsTyped, 6);

    EXPECT_TRUE(m_page->HandleCommand(CommandId::kClearText));
    EXPECT_TRUE(text()->PlainText().isEmpty());
    EXPECT_EQ(m_counters.charsTyped, 0);
    // The "&Rubrica" commands act on the recipient list here too.
    {
        // The scripted box lives only in this block, for the one message that the phonebook
        // command shows.
        ScriptedMessageBox boxes;
        boxes.expect("La rubrica contiene " + std::to_string(m_book.Count()) + " contatti");
        EXPECT_TRUE(m_page->HandleCommand(33010));
        boxes.verify();
    }

    // The right button released over the text opens "&Modifica" there.
    showActive();
    QTest::mouseClick(text()->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    QMenu* edit = menu.topMenu(1);
    // The menu opens by way of the event loop and may not be visible when the click returns, so
    // the test waits up to two seconds.
    EXPECT_TRUE(test::waitUntil([edit] { return edit->isVisible(); }, 2000));
    edit->close();
    // The menu and its bar are local to this test and go before the fixture's members, so the page
    // that uses them has to be destroyed here.
    m_page.reset();
}

TEST_F(ComposePageTest, ScreenshotOfAColouredThreePartText)
{
    // Both markers are filled in for each part, so the picture is of a message whose header
    // numbers its parts.
    m_templ.header = "<subsms>/<nofsms> ";
    m_templ.signature = " -- Io";
    open();
    m_page->setWindowTitle(QStringLiteral("Composizione messaggi"));
    QString message;
    // The words add up to 386 characters, 385 once trimmed: more than two parts of 160 can hold,
    // and within three.
    for (int i = 0; message.size() < 380; ++i)
        message += QStringLiteral("Parola%1 ").arg(i);
    text()->insertPlainText(message.trimmed());
    selectContacts({"Anna", "Carla"});
    showActive();
    EXPECT_EQ(m_counters.smsCount, 3);
    test::saveScreenshot(m_page.get(), QStringLiteral("compose_page"));
}

// With automatic sending on, a message queued goes straight out: Return in a one-line field only
// moves on; the button, F2's command and Ctrl+Enter queue.
TEST_F(ComposePageTest, ReturnInAOneLineFieldMovesOnAndCtrlReturnQueues)
{
    open();
    showActive();
    text()->insertPlainText(QStringLiteral("Ci vediamo"));
    selectContacts({"Anna"});
    find<QCheckBox>(ComposePage::kTemporaryOn)->setChecked(false);
    for (QWidget* field : {static_cast<QWidget*>(find<QComboBox>(ComposePage::kHeader)->lineEdit()),
                           static_cast<QWidget*>(find<QComboBox>(ComposePage::kSignature)->lineEdit())}) {
        field->setFocus();
        // The main Return key and the one on the number pad are both tried. keyClick() sends to
        // the given field even after the first key has moved the focus away.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(field, key);
        EXPECT_FALSE(field->hasFocus());
    }
    find<QCheckBox>(ComposePage::kTemporaryOn)->setChecked(true);
    QLineEdit* name = find<QLineEdit>(ComposePage::kTemporaryName);
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_FALSE(name->hasFocus());
    // Up to here a message was ready to go, with text and a contact, so any of these keys reaching
    // the queue button would show in the count.
    EXPECT_EQ(m_queueCalls, 0);

    // The temporary recipient has no complete number, so it is switched off again and the message
    // goes to Anna.
    find<QCheckBox>(ComposePage::kTemporaryOn)->setChecked(false);
    text()->setFocus();
    QTest::keyClick(text(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(m_queueCalls, 1);
    EXPECT_EQ(text()->PlainText(), "Ci vediamo") << "Ctrl+Return adds no line to the text";
}

// A page open since the morning must not propose the morning's time when scheduling is ticked later.
TEST_F(ComposePageTest, TickingTheScheduleProposesTheNextFiveMinuteMarkFromNow)
{
    // Marks are multiples of 300 seconds. A time already on a mark moves to the next one, so a
    // proposal is always later than now.
    EXPECT_EQ(ComposePage::NextScheduleProposal(1700000000), 1700000100); // 22:13:20 UTC -> 22:15
    EXPECT_EQ(ComposePage::NextScheduleProposal(1700000100), 1700000400); // on a mark: the next one

    open();
    auto* date = find<QDateEdit>(ComposePage::kDate);
    auto* time = find<QTimeEdit>(ComposePage::kTime);
    // A date long past: if ticking the box left the pickers alone, the proposal would be in 2020
    // and fail the first check.
    date->setDate(QDate(2020, 1, 1));
    time->setTime(QTime(8, 0));
    const int32_t before = nowSeconds();
    // A click, as the user makes it; the proposal belongs to that and not to setChecked().
    find<QCheckBox>(ComposePage::kSchedule)->click();
    const QDateTime proposed(date->date(), time->time());
    EXPECT_GT(proposed.toSecsSinceEpoch(), before);
    // The next mark is at most 300 seconds away. Two more are allowed because the clock may move
    // on between reading it and the click.
    EXPECT_LE(proposed.toSecsSinceEpoch(), before + 300 + 2);
    EXPECT_EQ(proposed.time().minute() % 5, 0);
    EXPECT_EQ(proposed.time().second(), 0);
}

// The id of the control holding the keyboard focus: a combo's or a picker's inner field counts as the
// control itself.
int focusedControlId()
{
    // Goes from the focused widget up through its parents to the first one named "c" followed by a
    // positive number. Other names are passed over, and 0 means that no such control was found.
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        const QString name = widget->objectName();
        if (name.size() > 1 && name[0] == QLatin1Char('c') && name.mid(1).toInt() > 0)
            return name.mid(1).toInt();
    }
    return 0;
}

// The controls the focus passes through, from the focused one on, pressing the key until it has moved
// `steps` times (a date picker takes Tab through its sections before it lets the focus go).
std::vector<int> walkFocus(int steps, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The starting control is the first entry, so a full walk returns steps + 1 ids.
    std::vector<int> visited{focusedControlId()};
    // The limit of eight presses for each step ends the loop if the focus gets stuck. The list is
    // then too short and the comparison fails instead of hanging.
    for (int presses = 0; static_cast<int>(visited.size()) <= steps && presses < 8 * steps; ++presses) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        // Only a change of control is recorded, so several presses inside the date picker count as
        // one stop.
        if (focusedControlId() != visited.back())
            visited.push_back(focusedControlId());
    }
    return visited;
}

// Tab goes down the message's column and then down the recipients' one, and comes back to the header;
// Shift+Tab walks the same way back.
TEST_F(ComposePageTest, TabFollowsTheLeftColumnThenTheRightOne)
{
    using P = ComposePage;
    struct Case
    {
        bool temporary;
        std::vector<int> order;
    };
    // The tick box decides which controls are enabled and so can take the focus: without a
    // temporary recipient the list is a stop and the four fields are not, with one it is the other
    // way round.
    const Case cases[] = {
        {false,
         {P::kHeader, P::kText, P::kSignature, P::kFlash, P::kSchedule, P::kDate, P::kTime, P::kList,
          P::kTemporaryOn, P::kCopyToSender, P::kQueueButton, P::kHeader}},
        {true,
         {P::kHeader, P::kText, P::kSignature, P::kFlash, P::kSchedule, P::kDate, P::kTime, P::kTemporaryOn,
          P::kTemporaryName, P::kTemporaryIntpref, P::kTemporaryOppref, P::kTemporaryNumero, P::kCopyToSender,
          P::kQueueButton, P::kHeader}},
    };
    open();
    showActive();
    // The date and time pickers are disabled until scheduling is on and would be missing from the
    // walk.
    find<QCheckBox>(P::kSchedule)->setChecked(true);
    for (const Case& c : cases) {
        find<QCheckBox>(P::kTemporaryOn)->setChecked(c.temporary);
        find<QComboBox>(P::kHeader)->setFocus(Qt::TabFocusReason);
        // Each order names the header at both ends, so there is one step fewer than entries, and
        // the walk back can start where this one stops.
        const int steps = static_cast<int>(c.order.size()) - 1;
        EXPECT_EQ(walkFocus(steps, Qt::Key_Tab), c.order) << "temporary recipient " << c.temporary;
        const std::vector<int> back(c.order.rbegin(), c.order.rend());
        // Qt reports Shift+Tab as a key of its own, Backtab, with the Shift modifier.
        EXPECT_EQ(walkFocus(steps, Qt::Key_Backtab, Qt::ShiftModifier), back)
            << "temporary recipient " << c.temporary;
    }
}

// The default button looks the same with or without the focus in the style, so it gets a frame of its
// own when Tab brings the focus to it; without the focus it looks like any default button.
TEST_F(ComposePageTest, KeyboardFocusOnTheQueueButtonIsVisible)
{
    open();
    showActive();
    auto* button = find<QPushButton>(ComposePage::kQueueButton);
    auto* plain = new QPushButton(button->text(), m_page.get());
    plain->setDefault(true);
    // The same size as the real button, just above it, so that the two pictures can be compared
    // pixel by pixel.
    plain->setGeometry(button->geometry().translated(0, -button->height()));
    // Taken before the focus arrives; it is the reference for both comparisons.
    const QImage unfocused = button->grab().toImage();
    EXPECT_EQ(unfocused, plain->grab().toImage()) << "the button looks like any default button";

    find<QCheckBox>(ComposePage::kCopyToSender)->setFocus();
    // The focus has to come by a real Tab from the control before it, since the frame is meant for
    // keyboard use.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(button->hasFocus());
    const QImage focused = button->grab().toImage();
    test::saveScreenshot(button, QStringLiteral("compose_queue_button_focused"));
    int changed = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x)
            changed += focused.pixel(x, y) != unfocused.pixel(x, y);
    }
    // A frame around the label changes pixels all the way round, not a few.
    EXPECT_GT(changed, button->width() / 2);
}
