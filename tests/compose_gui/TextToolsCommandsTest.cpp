#include "compose/ComposeTextTools.h"
#include "widgets/CommandIds.h"

#include "ScriptedMessageBox.h"
#include "TempDir.h"
#include "WidgetTest.h"
#include "common/Cp1252.h"
#include "compose/SaveTemplateDialog.h"
#include "compose/TemplateStore.h"
#include "message/SmsRecord.h"
#include "shell/MainMenu.h"
#include "widgets/UiText.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace quillon;
using quillon::test::readAll;
using quillon::test::saveScreenshot;
using quillon::test::ScriptedMessageBox;
using quillon::test::TempDir;
using quillon::test::writeAll;

namespace {

// Literal numbers, so a renumbering of these commands in the program shows up here as a failure in
// run().
constexpr int kRemoveSpaces = 32847;
constexpr int kSubstitute = 32848;
constexpr int kBoth = 32849;

// The part of a menu entry that the tests compare. The defaulted equality works member by member,
// so one EXPECT_EQ on two vectors checks texts, ids, enabled state and order together.
struct Item
{
    QString text;
    int id;
    bool enabled;
    bool operator==(const Item&) const = default;
};

// GoogleTest finds this operator through the type's namespace and uses it to print items in a
// failure message instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Item& item)
{
    return os << "{" << item.text.toStdString() << ", " << item.id << ", " << item.enabled << "}";
}

// Lists the entries in display order. The id comes from the action's data, and an action without
// data would show up with id 0.
std::vector<Item> items(const QMenu* menu)
{
    std::vector<Item> out;
    for (const QAction* action : menu->actions())
        out.push_back({action->text(), action->data().toInt(), action->isEnabled()});
    return out;
}

// Fills dialog 256 as a user would; a test script decides what happens to each dialog.
class ScriptedSaveDialog
{
public:
    using Script = std::function<std::optional<SaveTemplateDialog::Choice>(SaveTemplateDialog&)>;

    // The installed runner captures this, so the object has to stay alive, at the same address,
    // while commands run. SetRunner hands back the runner it replaces, which the destructor puts
    // back.
    explicit ScriptedSaveDialog(Script script) : m_script(std::move(script))
    {
        m_previous = SaveTemplateDialog::SetRunner([this](QWidget* parent, const MessageTemplate& initial) {
            ++opened;
            SaveTemplateDialog dialog(initial, parent);
            // Shown rather than executed: no modal loop starts, and control goes straight to the
            // script, whose return value takes the place of the user's decision.
            dialog.show();
            return m_script(dialog);
        });
    }
    ~ScriptedSaveDialog() { SaveTemplateDialog::SetRunner(std::move(m_previous)); }

    // Tells a save that was refused beforehand, where no dialog opens, from one that got as far as
    // the dialog.
    int opened = 0;

private:
    Script m_script;
    SaveTemplateDialog::Runner m_previous;
};

class TextToolsCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The window takes ownership of the bar here, which is why m_bar is a plain pointer that
        // nothing else deletes.
        m_window.setMenuBar(m_bar);
        m_tools = std::make_unique<ComposeTextTools>(m_program.path(), m_data.path(), &m_menu, &m_window);
    }

    std::string templatesFile() const { return m_data.file("templates.ini"); }

    // Sends a command that has to be taken and returns whether the message was changed. The flag
    // starts as true, so a handler that forgets to clear it fails the tests that expect false.
    bool run(int id)
    {
        bool changed = true;
        EXPECT_TRUE(m_tools->HandleCommand(id, m_message, changed)) << id;
        return changed;
    }

    // The text is compared as the menu holds it, so an ampersand in a template name must be given
    // doubled.
    QAction* loadItem(const QString& text) const { return find(m_menu.loadTemplatesMenu(), text); }
    QAction* deleteItem(const QString& text) const { return find(m_menu.deleteTemplatesMenu(), text); }

    // Records a failure and returns null when there is no match. ADD_FAILURE is used because the
    // ASSERT macros need a function that returns void.
    static QAction* find(const QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action;
        ADD_FAILURE() << "no item " << text.toStdString();
        return nullptr;
    }

    TempDir m_program;
    TempDir m_data;
    QMainWindow m_window;
    // Declared after the window and before the menu built on it. Members are destroyed in reverse
    // order, so the tools go first, then the menu, and the window deletes the bar last.
    QMenuBar* m_bar = new QMenuBar;
    MainMenu m_menu{m_bar};
    std::unique_ptr<ComposeTextTools> m_tools;
    SmsRecord m_message;
};

TEST_F(TextToolsCommandsTest, CompressionCommandsChangeTheText)
{
    // The pairs apply in file order, later ones to the result of earlier ones: "ciao" becomes
    // "cia", which the second pair turns into "c". Matching ignores case and word limits, so "PER"
    // gives "x" and "superbo" gives "suxbo". The line without a comma and the one with nothing
    // before it have no effect.
    writeAll(m_program.file("substs.txt"), "ciao,cia\r\ncia,c\r\nper,x\r\nsenza virgola\r\n,vuoto\r\n");

    // Removing a space makes the next letter a capital, so the word limits stay readable. The
    // comma is kept.
    m_message.text = "Ciao Mario, come stai";
    EXPECT_TRUE(run(kRemoveSpaces));
    EXPECT_EQ(m_message.text, "CiaoMario,ComeStai");

    m_message.text = "ciao, sei superbo PER me";
    EXPECT_TRUE(run(kSubstitute));
    EXPECT_EQ(m_message.text, "c, sei suxbo x me");

    // Abbreviations go first, giving "c a tutti x ora", and then the spaces, giving "CATuttiXOra".
    // In the opposite order the inserted "c" and "x" would stay small.
    m_message.text = "ciao a tutti per ora";
    EXPECT_TRUE(run(kBoth));
    EXPECT_EQ(m_message.text, "CATuttiXOra");

    // Nothing to do: an empty text, or a text the tools leave as it was.
    m_message.text.clear();
    for (int id : {kRemoveSpaces, kSubstitute, kBoth})
        EXPECT_FALSE(run(id));
    EXPECT_EQ(m_message.text, "");
    // A single word that already starts with a capital, ending in an accented Windows-1252 byte.
    // That byte must come through as it is, and an unchanged text must not be reported as a
    // change.
    m_message.text = "Gi\xE0";
    EXPECT_FALSE(run(kRemoveSpaces));
    EXPECT_EQ(m_message.text, "Gi\xE0");
}

TEST_F(TextToolsCommandsTest, WithoutAbbreviationFileOnlySpacesGo)
{
    // The program folder is empty here. A missing abbreviation file counts as an empty list: the
    // substitution finds nothing to do, and the combined command still removes the spaces.
    m_message.text = "per te";
    EXPECT_FALSE(run(kSubstitute));
    EXPECT_EQ(m_message.text, "per te");
    EXPECT_TRUE(run(kBoth));
    EXPECT_EQ(m_message.text, "PerTe");
}

TEST_F(TextToolsCommandsTest, OtherCommandsAreNotTaken)
{
    // Starts as true, so the check after the loop shows that the flag is cleared even when a
    // command is not taken. The ids 32846 and 32850 lie directly beside the three compression
    // commands.
    bool changed = true;
    for (int id : {32846, 32850, 33010, 33214, CommandId::kQueueMessage})
        EXPECT_FALSE(m_tools->HandleCommand(id, m_message, changed)) << id;
    EXPECT_FALSE(changed);
}

TEST_F(TextToolsCommandsTest, MenusSayWhenThereIsNoTemplate)
{
    // The entry shown for an empty store carries the first id of its own submenu, the same id a
    // first template would get. The text and the disabled state are what set it apart.
    m_tools->RebuildTemplateMenus();
    const std::vector<Item> none{{"Nessuna bozza disponibile", CommandId::kFirstLoadTemplate, false}};
    EXPECT_EQ(items(m_menu.loadTemplatesMenu()), none);
    const std::vector<Item> noneDelete{{"Nessuna bozza disponibile", CommandId::kFirstDeleteTemplate, false}};
    EXPECT_EQ(items(m_menu.deleteTemplatesMenu()), noneDelete);
    // Choosing the disabled item, were it possible, does nothing.
    m_message.text = "resta";
    // run() also checks that the id is taken, so an id in the range with no template behind it is
    // accepted and leaves the message alone.
    EXPECT_FALSE(run(CommandId::kFirstLoadTemplate));
    EXPECT_EQ(m_message.text, "resta");
}

TEST_F(TextToolsCommandsTest, MenusAreSortedByNameWhateverTheFileOrder)
{
    // A template's load id is 33013 plus its place in the file, so "zeta" has 33013 although it is
    // shown fourth. A sort that minds case would put "ALFIERE" before "Alfa". The accented capital
    // comes after "zeta" and is not sorted as a plain E.
    writeAll(templatesFile(),
             "[zeta]\r\ntesto=\"z\"\r\n[Alfa]\r\ntesto=\"a\"\r\n[beta & co]\r\ntesto=\"b\"\r\n"
             "[ALFIERE]\r\ntesto=\"al\"\r\n[\xC8 tardi]\r\ntesto=\"e\"\r\n");
    m_tools->RebuildTemplateMenus();
    // Ids follow the file order; the places follow the names, ignoring case. '&' shows as typed.
    EXPECT_EQ(items(m_menu.loadTemplatesMenu()),
              (std::vector<Item>{{"Alfa", 33014, true},
                                 {"ALFIERE", 33016, true},
                                 {"beta && co", 33015, true},
                                 {"zeta", 33013, true},
                                 {QString::fromUtf8("È tardi"), 33017, true}}));
    // Delete ids start at 33114 and follow the file in the same way, so a template's delete id is
    // its load id plus 101.
    EXPECT_EQ(items(m_menu.deleteTemplatesMenu()),
              (std::vector<Item>{{"Alfa", 33115, true},
                                 {"ALFIERE", 33117, true},
                                 {"beta && co", 33116, true},
                                 {"zeta", 33114, true},
                                 {QString::fromUtf8("È tardi"), 33118, true}}));
    // Every item is a command of the main menu and reports its id when chosen.
    QSignalSpy commands(&m_menu, &MainMenu::command);
    loadItem("beta && co")->trigger();
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands.at(0).at(0).toInt(), 33015);
    EXPECT_EQ(m_menu.action(33116), deleteItem("beta && co"));

    // A rebuild leaves no item and no id of the old menus behind.
    writeAll(templatesFile(), "[solo]\r\ntesto=\"s\"\r\n");
    m_tools->RebuildTemplateMenus();
    EXPECT_EQ(items(m_menu.loadTemplatesMenu()), (std::vector<Item>{{"solo", 33013, true}}));
    EXPECT_EQ(items(m_menu.deleteTemplatesMenu()), (std::vector<Item>{{"solo", 33114, true}}));
    // Besides the ids that were just dropped, 33012 and 33113 are checked, which lie directly
    // below the two ranges.
    for (int id : {33014, 33015, 33016, 33017, 33115, 33116, 33117, 33118, 33012, 33113})
        EXPECT_EQ(m_menu.action(id), nullptr) << id;
    // The compression and save commands are untouched.
    for (int id : {kRemoveSpaces, kSubstitute, kBoth, CommandId::kSaveTemplates})
        EXPECT_NE(m_menu.action(id), nullptr) << id;
}

TEST_F(TextToolsCommandsTest, MoreNamesThanIdsStayOutOfTheOtherSubmenusRange)
{
    // The names run from t100 to t204. Their equal length makes name order and file order the
    // same, so the hundredth entry, t199, must hold the last id: 33013 + 99 = 33112 for loading.
    // Two entries further, t201 would get 33114, which is the first delete id.
    std::string file;
    for (int i = 0; i < 105; ++i)
        file += "[t" + std::to_string(100 + i) + "]\r\ntesto=\"x\"\r\n";
    writeAll(templatesFile(), file);
    m_tools->RebuildTemplateMenus();
    const std::vector<Item> load = items(m_menu.loadTemplatesMenu());
    const std::vector<Item> remove = items(m_menu.deleteTemplatesMenu());
    ASSERT_EQ(load.size(), 100u);
    ASSERT_EQ(remove.size(), 100u);
    EXPECT_EQ(load.back(), (Item{"t199", CommandId::kLastLoadTemplate, true}));
    EXPECT_EQ(remove.back(), (Item{"t199", CommandId::kLastDeleteTemplate, true}));
}

TEST_F(TextToolsCommandsTest, LoadReplacesHeaderTextAndSignature)
{
    // The fields are header, text and signature, in that order. These stores are temporaries that
    // share nothing with m_tools but the data folder, so the menus have to be rebuilt to see what
    // was saved.
    TemplateStore(m_data.path()).Save("Saluti & baci", {"Ciao <name>! ", "due\nrighe", " - Max"});
    TemplateStore(m_data.path()).Save("vuoto", {"", "", ""});
    m_tools->RebuildTemplateMenus();

    m_message.header = "vecchia";
    m_message.text = "vecchio";
    m_message.signature = "vecchia";
    EXPECT_TRUE(run(loadItem("Saluti && baci")->data().toInt()));
    EXPECT_EQ(m_message.header, "Ciao <name>! ");
    EXPECT_EQ(m_message.text, "due\nrighe");
    EXPECT_EQ(m_message.signature, " - Max");

    // Empty fields in a template also replace what the message holds. The result is still a
    // change, since the message had text before.
    EXPECT_TRUE(run(loadItem("vuoto")->data().toInt()));
    EXPECT_EQ(m_message.header, "");
    EXPECT_EQ(m_message.text, "");
    EXPECT_EQ(m_message.signature, "");
}

TEST_F(TextToolsCommandsTest, DeleteAsksWithTheNameAndRebuilds)
{
    TemplateStore(m_data.path()).Save("Promemoria", {"", "a", ""});
    TemplateStore(m_data.path()).Save("Auguri", {"", "b", ""});
    m_tools->RebuildTemplateMenus();

    ScriptedMessageBox boxes;
    // The answer is queued before the command, because the question is asked while run() is still
    // working.
    boxes.expect("Sei sicuro di voler cancellare la bozza \"Promemoria\"?", MessageBox::Answer::No);
    // False for both answers: deleting concerns the templates file, and the flag reports changes
    // to the message.
    EXPECT_FALSE(run(deleteItem("Promemoria")->data().toInt()));
    EXPECT_EQ(TemplateStore(m_data.path()).Count(), 2);

    boxes.expect("Sei sicuro di voler cancellare la bozza \"Promemoria\"?", MessageBox::Answer::Yes);
    EXPECT_FALSE(run(deleteItem("Promemoria")->data().toInt()));
    boxes.verify();
    const std::vector<ScriptedMessageBox::Shown> shown = boxes.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].title, "Attenzione");
    EXPECT_EQ(shown[1].icon, MessageBox::Icon::Warning);
    EXPECT_EQ(shown[1].buttons, MessageBox::Buttons::YesNo);

    EXPECT_EQ(TemplateStore(m_data.path()).Names(), std::vector<std::string>{"Auguri"});
    // "Auguri" was second in the file and had 33014. With the first template gone it moves up to
    // 33013, so an id must not be kept across a delete.
    EXPECT_EQ(items(m_menu.loadTemplatesMenu()), (std::vector<Item>{{"Auguri", 33013, true}}));
    EXPECT_EQ(items(m_menu.deleteTemplatesMenu()), (std::vector<Item>{{"Auguri", 33114, true}}));

    // The last one gone, the menus say so.
    boxes.expect("\"Auguri\"", MessageBox::Answer::Yes);
    run(33114);
    EXPECT_EQ(TemplateStore(m_data.path()).Count(), 0);
    EXPECT_EQ(items(m_menu.loadTemplatesMenu()),
              (std::vector<Item>{{"Nessuna bozza disponibile", CommandId::kFirstLoadTemplate, false}}));
}

TEST_F(TextToolsCommandsTest, SaveRefusesAnEmptyNameThenSavesAndRebuilds)
{
    writeAll(templatesFile(), "[zeta]\r\ntesto=\"z\"\r\n");
    m_tools->RebuildTemplateMenus();
    m_message.header = "Promemoria: ";
    m_message.text = "Riunione alle 10\r\nin sala B";
    m_message.signature = " - Anna";

    ScriptedMessageBox boxes;
    ScriptedSaveDialog dialogs([&](SaveTemplateDialog& dialog) -> std::optional<SaveTemplateDialog::Choice> {
        auto* name = dialog.findChild<QLineEdit*>(ui::controlName(SaveTemplateDialog::kNameField));
        auto* header = dialog.findChild<QLineEdit*>(ui::controlName(SaveTemplateDialog::kHeaderField));
        auto* text = dialog.findChild<QPlainTextEdit*>(ui::controlName(SaveTemplateDialog::kTextField));
        auto* signature = dialog.findChild<QLineEdit*>(ui::controlName(SaveTemplateDialog::kSignatureField));
        auto* save = dialog.findChild<QPushButton*>(ui::controlName(SaveTemplateDialog::kSaveButton));
        auto* cancel = dialog.findChild<QPushButton*>(ui::controlName(SaveTemplateDialog::kCancelButton));
        EXPECT_TRUE(name && header && text && signature && save && cancel);
        if (!(name && header && text && signature && save && cancel))
            return std::nullopt;
        EXPECT_EQ(dialog.windowTitle(), "Salva il modello");
        EXPECT_EQ(save->text(), "Salva il modello!");
        EXPECT_TRUE(save->isDefault());
        EXPECT_EQ(cancel->text(), "Annulla");
        EXPECT_EQ(dialog.findChild<QLabel*>(ui::controlName(SaveTemplateDialog::kContentLabel))->text(),
                  QString::fromUtf8("Il modello che sta per essere salvato è"));
        EXPECT_EQ(dialog.focusWidget(), name);
        EXPECT_EQ(name->text(), "");
        EXPECT_EQ(header->text(), "Promemoria: ");
        EXPECT_EQ(text->toPlainText(), "Riunione alle 10\nin sala B");
        EXPECT_EQ(signature->text(), " - Anna");

        // Blanks alone are no name: the dialog stays open.
        boxes.expect("Ti sei dimenticato il nome della bozza!");
        QTest::keyClicks(name, "   ");
        QTest::mouseClick(save, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);

        name->clear();
        QTest::keyClicks(name, "Riunione");
        QTest::keyClicks(signature, "!");
        QTest::mouseClick(save, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        return SaveTemplateDialog::Choice{dialog.name(), dialog.messageTemplate()};
    });

    EXPECT_FALSE(run(CommandId::kSaveTemplates));
    EXPECT_EQ(dialogs.opened, 1);
    boxes.verify();
    const std::vector<ScriptedMessageBox::Shown> shown = boxes.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Attenzione");
    EXPECT_EQ(shown[0].icon, MessageBox::Icon::None);

    // The text field was left alone: its carriage return is kept. The signature got its "!".
    const MessageTemplate saved = TemplateStore(m_data.path()).Load("Riunione");
    EXPECT_EQ(saved.header, "Promemoria: ");
    EXPECT_EQ(saved.text, "Riunione alle 10\r\nin sala B");
    EXPECT_EQ(saved.signature, " - Anna!");
    EXPECT_EQ(items(m_menu.loadTemplatesMenu()),
              (std::vector<Item>{{"Riunione", 33014, true}, {"zeta", 33013, true}}));
    // The message itself is not changed by saving.
    EXPECT_EQ(m_message.signature, " - Anna");
}

TEST_F(TextToolsCommandsTest, SaveWorksWith98TemplatesAndIsRefusedAt99)
{
    // One below the limit. The first save brings the count to 99, and the next is turned away
    // before the dialog opens, with the file unchanged byte for byte.
    std::string file;
    for (int i = 0; i < 98; ++i)
        file += "[t" + std::to_string(i) + "]\r\ntesto=\"x\"\r\n";
    writeAll(templatesFile(), file);
    m_message.text = "nuovo";

    ScriptedMessageBox boxes;
    // Returns a choice without pressing a button, which counts as an accepted dialog.
    ScriptedSaveDialog dialogs([](SaveTemplateDialog& dialog) -> std::optional<SaveTemplateDialog::Choice> {
        dialog.nameEdit()->setText("numero 99");
        return SaveTemplateDialog::Choice{dialog.name(), dialog.messageTemplate()};
    });
    run(CommandId::kSaveTemplates);
    EXPECT_EQ(dialogs.opened, 1);
    EXPECT_EQ(TemplateStore(m_data.path()).Count(), 99);
    EXPECT_EQ(TemplateStore(m_data.path()).Load("numero 99").text, "nuovo");

    const std::string before = readAll(templatesFile());
    boxes.expect("Sono presenti troppe bozze\nEliminane qualcuna prima di continuare.");
    run(CommandId::kSaveTemplates);
    boxes.verify();
    EXPECT_EQ(dialogs.opened, 1);
    EXPECT_EQ(boxes.shown().at(0).icon, MessageBox::Icon::Warning);
    EXPECT_EQ(boxes.shown().at(0).title, "Attenzione");
    EXPECT_EQ(readAll(templatesFile()), before);
}

TEST_F(TextToolsCommandsTest, CancelledOrOverwritingSave)
{
    TemplateStore(m_data.path()).Save("Uno", {"", "vecchio", ""});
    m_message.text = "nuovo";
    bool cancel = true;
    ScriptedSaveDialog dialogs([&](SaveTemplateDialog& dialog) -> std::optional<SaveTemplateDialog::Choice> {
        if (cancel) {
            dialog.nameEdit()->setText("Due");
            QTest::mouseClick(
                dialog.findChild<QPushButton*>(ui::controlName(SaveTemplateDialog::kCancelButton)),
                Qt::LeftButton);
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
            return std::nullopt;
        }
        dialog.nameEdit()->setText("UNO");
        return SaveTemplateDialog::Choice{dialog.name(), dialog.messageTemplate()};
    });
    run(CommandId::kSaveTemplates);
    EXPECT_EQ(TemplateStore(m_data.path()).Names(), std::vector<std::string>{"Uno"});
    cancel = false;
    run(CommandId::kSaveTemplates);
    EXPECT_EQ(TemplateStore(m_data.path()).Names(), std::vector<std::string>{"Uno"});
    EXPECT_EQ(TemplateStore(m_data.path()).Load("Uno").text, "nuovo");
}

TEST_F(TextToolsCommandsTest, Screenshots)
{
    SaveTemplateDialog dialog(
        {"Promemoria: ", "Domani alle 9 riunione in sala B.\nPorta i documenti del progetto.", " - Anna"},
        &m_window);
    dialog.nameEdit()->setText("Riunione");
    dialog.show();
    ASSERT_TRUE(test::waitUntil([&] { return dialog.isVisible(); }));
    // Let the layout settle before the picture.
    test::waitUntil([] { return false; }, 100);
    saveScreenshot(&dialog, "dialog256_save_template");

    writeAll(templatesFile(), "[Riunione]\r\n[Auguri & baci]\r\n[buon compleanno]\r\n[Appuntamento]\r\n");
    m_tools->RebuildTemplateMenus();
    QMenu* load = m_menu.loadTemplatesMenu();
    // popup() returns at once, while exec() would not come back until the menu was closed.
    load->popup(QPoint(0, 0));
    ASSERT_TRUE(test::waitUntil([&] { return load->isVisible(); }));
    saveScreenshot(load, "menu_load_templates");
    load->hide();
}

} // namespace
