/*
 * Drives a whole compose page through menu commands, shortcuts and message loading, and checks
 * that each change of the text can be undone and redone as one step. The fixture owns the record,
 * counters, options and menu that the page works on; open() builds a page over them, and type(),
 * select() and press() act on its text field. After each step expectText() compares the field with
 * the record and the counters, so an undo that reached only the field would fail. A text loaded
 * into an empty page must leave no step at all.
 */
#include "compose/ComposePage.h"
#include "widgets/CommandIds.h"

#include "TempDir.h"
#include "WidgetTest.h"
#include "compose/MessageTextEdit.h"
#include "compose/TemplateStore.h"
#include "gateway/GatewayProvider.h"
#include "message/SmsCounters.h"
#include "phonebook/PhoneBook.h"
#include "settings/Options.h"
#include "shell/MainMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace quillon;
using quillon::test::TempDir;
using quillon::test::writeAll;

namespace {

// The compose page with a main menu, an abbreviation list and one template, as a user has it.
class TextCommandsUndoTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        m_provider.maxChars = 160;
        // Each line pairs a word with its short form, so "per" becomes "x" and "tutti" becomes
        // "tt" in the results expected below.
        writeAll(m_program.file("substs.txt"), "per,x\r\ntutti,tt\r\n");
        // Only the middle string is expected in the text field when the template is loaded, with
        // its CRLF turned into a single newline.
        TemplateStore(m_data.path()).Save("Saluti", {"Ciao! ", "Buone feste\r\na tutti", " - Anna"});
    }

    ComposePage& open()
    {
        // The old page goes before the new one is built, so two pages never work on the same
        // record, menu and counters at once.
        m_page.reset();
        ComposePageSetup setup{
            .templateMessage = m_templ,
            .options = m_options,
            .provider = m_provider,
            .phoneBook = m_book,
            .counters = m_counters,
            .showCounters = [] {},
            .programFolder = m_program.path(),
            .dataFolder = m_data.path(),
            .menu = &m_menu,
            .sound = nullptr,
            .ensureLogin = [](SmsRecord&) { return true; },
            .queueMessages = [](const std::vector<SmsRecord>&) { return true; },
        };
        m_page = std::make_unique<ComposePage>(std::move(setup));
        m_page->resize(900, 560);
        return *m_page;
    }

    MessageTextEdit* text() const { return m_page->textEdit(); }

    // Typed key by key, as a user writes it.
    void type(const QString& typed) { QTest::keyClicks(text(), typed); }

    void select(int start, int end)
    {
        // The anchor stays at start and the caret ends at end. With equal positions nothing is
        // selected and only the caret moves, as the paste case uses it with 0 and 0.
        QTextCursor cursor(text()->document());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        text()->setTextCursor(cursor);
    }

    void press(int key, Qt::KeyboardModifiers modifiers) { QTest::keyClick(text(), key, modifiers); }

    // The field, what the page keeps of it and the counters agree on this text.
    void expectText(const QString& expected, const char* when) const
    {
        EXPECT_EQ(text()->PlainText().toStdString(), expected.toStdString()) << when;
        EXPECT_EQ(m_templ.text, expected.toStdString()) << when;
        // A line break counts as one character here, since the expected text holds a plain
        // newline.
        EXPECT_EQ(m_counters.charsTyped, expected.size()) << when;
    }

    TempDir m_program;
    TempDir m_data;
    Options m_options;
    GatewayProvider m_provider;
    PhoneBook m_book;
    SmsCounters m_counters;
    SmsRecord m_templ;
    QMenuBar m_bar;
    MainMenu m_menu{&m_bar};
    // Declared last and so destroyed first, while the record, options, counters and menu it was
    // given still exist.
    std::unique_ptr<ComposePage> m_page;
};

// One row of the table below: the command to run, what to prepare for it, and the text that must
// be left when it starts from the same typed sentence.
struct TextCommand
{
    const char* name;
    int id;
    // What the user does before choosing the command (a selection, a clipboard).
    std::function<void(TextCommandsUndoTest&)> prepare;
    QString result;
};

TEST_F(TextCommandsUndoTest, EveryCommandChangingTheTextIsOneStepUndoneByCtrlZAndRedone)
{
    const QString typed = QStringLiteral("ciao a tutti per ora");
    auto none = [](TextCommandsUndoTest&) {};
    // Five characters, "ciao" and the space after it, so that removing them leaves "a tutti per
    // ora" without a leading space.
    auto selectCiao = [](TextCommandsUndoTest& t) { t.select(0, 5); };
    const TextCommand commands[] = {
        {"Rimuovi gli spazi", CommandId::kRemoveSpaces, none, "CiaoATuttiPerOra"},
        {"Sostituisci le abbreviazioni", CommandId::kSubstituteAbbreviations, none, "ciao a tt x ora"},
        {"Entrambi i metodi", CommandId::kCompressBoth, none, "CiaoATtXOra"},
        {"Carica il modello", CommandId::kFirstLoadTemplate + 1, none, "Buone feste\na tutti"},
        {"Cancella il testo", CommandId::kClearText, none, ""},
        {"Cancella la selezione", CommandId::kDeleteSelection, selectCiao, "a tutti per ora"},
        {"Taglia", CommandId::kCut, selectCiao, "a tutti per ora"},
        {"Incolla", CommandId::kPaste,
         [](TextCommandsUndoTest& t) {
             // Sets its own clipboard text, so the result does not depend on what the cut in the
             // row before left there.
             QGuiApplication::clipboard()->setText(QStringLiteral("Carla, "));
             t.select(0, 0);
         },
         "Carla, ciao a tutti per ora"},
    };
    for (const TextCommand& command : commands) {
        SCOPED_TRACE(command.name);
        // The page shows the text of this record when it opens, so a fresh record keeps the
        // previous round out of this one.
        m_templ = SmsRecord();
        open();
        type(typed);
        command.prepare(*this);
        // Stops the whole test if the command is not handled, as the undo checks after it would
        // then mean nothing.
        ASSERT_TRUE(m_page->HandleCommand(command.id));
        expectText(command.result, "after the command");

        // Undone in one step back to the very text typed; that step is reported once.
        QSignalSpy edited(text(), &MessageTextEdit::edited);
        press(Qt::Key_Z, Qt::ControlModifier);
        expectText(typed, "after Ctrl+Z");
        // The spy was made after the command, so it counts the undo alone.
        EXPECT_EQ(edited.count(), 1);

        press(Qt::Key_Y, Qt::ControlModifier);
        expectText(command.result, "after Ctrl+Y");
        // Goes back once more, so that there is again a step for the second redo shortcut to bring
        // back.
        press(Qt::Key_Z, Qt::ControlModifier);
        press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        expectText(command.result, "after Ctrl+Shift+Z");

        // The typing before the command stays in the history under it.
        press(Qt::Key_Z, Qt::ControlModifier);
        // Looped rather than counted, because Qt may merge neighbouring typed characters into one
        // step.
        while (text()->document()->isUndoAvailable())
            text()->undo();
        expectText(QString(), "after undoing everything");
        m_page.reset();
    }
}

TEST_F(TextCommandsUndoTest, AMessageLoadedOverTheUsersTextIsUndoneBackToIt)
{
    open();
    type(QStringLiteral("bozza mia"));
    SmsRecord record;
    record.text = "Ci vediamo\r\nalle 8";
    record.header = "Notizie: ";
    m_page->LoadMessage(record);
    expectText(QStringLiteral("Ci vediamo\nalle 8"), "loaded");
    // The header does not go into the text field but into its own combo box, found by an object
    // name made of "c" and the control's number.
    EXPECT_EQ(m_page->findChild<QComboBox*>(QStringLiteral("c%1").arg(ComposePage::kHeader))->currentText(),
              "Notizie: ");
    // The caret waits at the end of the loaded text.
    EXPECT_EQ(text()->CaretPosition(), 17);

    press(Qt::Key_Z, Qt::ControlModifier);
    expectText(QStringLiteral("bozza mia"), "after Ctrl+Z");
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    expectText(QStringLiteral("Ci vediamo\nalle 8"), "after Ctrl+Shift+Z");

    // Loading the text it already shows adds no step: one Ctrl+Z still goes back to the draft.
    m_page->LoadMessage(record);
    // The redo above left the load as the latest step, so a step added by the second load would
    // make this undo stop at the loaded text.
    press(Qt::Key_Z, Qt::ControlModifier);
    expectText(QStringLiteral("bozza mia"), "after loading again and Ctrl+Z");
}

TEST_F(TextCommandsUndoTest, TheTextAPageOpensWithOrAFreshPageLoadsIsNoStepToUndo)
{
    // Undoing these would only empty the field.
    m_templ.text = "dal modello";
    // First case: the text is already in the record when the page is built.
    open();
    EXPECT_EQ(text()->PlainText(), "dal modello");
    EXPECT_FALSE(text()->document()->isUndoAvailable());

    // Second case: the page opens empty and nothing is typed before the load, unlike the test
    // above, where a draft had to stay reachable.
    m_templ.text.clear();
    open();
    SmsRecord record;
    record.text = "dalla coda";
    m_page->LoadMessage(record);
    expectText(QStringLiteral("dalla coda"), "loaded");
    EXPECT_FALSE(text()->document()->isUndoAvailable());
    // With no step in the history the shortcut must leave the field, the record and the counters
    // as they are.
    press(Qt::Key_Z, Qt::ControlModifier);
    expectText(QStringLiteral("dalla coda"), "after Ctrl+Z");
}

} // namespace
