/*
 * Drives the windows that choose, create, change and delete user profiles, and checks the outcome
 * in the widgets, in users.ini and on disk. The fixture gives each test a temporary program
 * folder, a UserList over it and a scripted message box. Most tests save profiles, open a dialog
 * without blocking, and press its buttons with simulated mouse events. Questions are answered
 * inside the click that raises them, so a test queues its expected boxes before clicking and
 * verifies them afterwards. Nested edit dialogs, folder pickers and file choosers are replaced by
 * callbacks or a fake, so no click waits for a person.
 */
#include "shell/FolderPickerDialog.h"
#include "shell/ProfileChooser.h"
#include "shell/ProfileEditDialog.h"
#include "shell/ProfileSelectDialog.h"
#include "shell/ProfileSelection.h"
#include "shell/UserList.h"
#include "widgets/Choosers.h"
#include "widgets/UiText.h"

#include "ScriptedMessageBox.h"
#include "TempDir.h"
#include "WidgetTest.h"

#include <QApplication>
#include <QFileSystemModel>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace quillon;
using quillon::test::readAll;
using quillon::test::saveScreenshot;
using quillon::test::ScriptedMessageBox;
using quillon::test::TempDir;
using quillon::test::writeAll;
using Answer = MessageBox::Answer;
using Mode = ProfileSelection::Mode;
namespace fs = std::filesystem;

namespace {

// Looks a widget up by object name and type, a push button unless told otherwise. A missing one
// records a failure naming it and still returns null, because EXPECT does not stop the test.
template <typename W = QPushButton> W* child(QWidget* parent, const char* name)
{
    W* widget = parent->findChild<W*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Sends mouse events instead of calling the slot, so a disabled button does not react. By the time
// it returns, the button's handler has run, including the message boxes it raised.
void click(QWidget* parent, const char* name)
{
    QTest::mouseClick(child(parent, name), Qt::LeftButton);
}

// Replaces the text by key presses because QLineEdit emits textEdited for typing but not for
// setText, and the edit dialog tells the user's typing from its own filling. An empty `text` just
// leaves the field empty.
void retype(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Samples the middle of the icon at the list's size of 48 by 48. The pixmap has to reach row 24: a
// bare 64 by 32 picture would shrink to 48 by 24, whose last row is 23.
QColor centreOf(const QIcon& icon)
{
    return icon.pixmap(48, 48).toImage().pixelColor(24, 24);
}

// Rejects every modal dialog that comes up, as "Esci" would, and remembers that one did.
class DialogGuard
{
public:
    DialogGuard()
    {
        // The timer also ticks in the nested event loop of a modal dialog, which is what lets the
        // guard close a dialog while the call that opened it is still blocked. The connection ends
        // with m_timer, so the captured `this` cannot outlive the guard.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // With no modal widget, or one that is not a QDialog, the cast gives null and the tick
            // does nothing.
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                m_shown = true;
                dialog->reject();
            }
        });
        m_timer.start(20);
    }
    bool shown() const { return m_shown; }

private:
    QTimer m_timer;
    bool m_shown = false;
};

// The edit dialog as the user fills it: `fill` acts on its fields, then "OK" is pressed.
ProfileSelectDialog::EditRunner editing(std::function<void(ProfileEditDialog&)> fill)
{
    // `fill` is captured by value because the runner is kept by the dialog and called later, when
    // its button is clicked.
    return [fill](QWidget* parent, const UserProfile& profile) -> std::optional<UserProfile> {
        ProfileEditDialog dialog(profile, parent);
        // The dialog is shown without exec, so filling and pressing "OK" happen in sequence here,
        // and the result can be read straight after the click.
        dialog.show();
        fill(dialog);
        click(&dialog, "okButton");
        // When "OK" is refused by a check the dialog is still open and not accepted; the runner
        // then reports nothing, the same answer as a cancelled edit.
        if (dialog.result() != QDialog::Accepted)
            return std::nullopt;
        return dialog.profile();
    };
}

// Only the name is typed; the folder field is left to follow it. The name is copied into the
// lambda, as the runner is called after this function has returned.
ProfileSelectDialog::EditRunner typingName(const QString& name)
{
    return editing([name](ProfileEditDialog& d) { retype(child<QLineEdit>(&d, "nameEdit"), name); });
}

// Common ground of the tests: profiles live in users.ini under `dir`, while their data folders go
// to "dati" beneath it.
class ProfileDialogsTest : public ::testing::Test
{
protected:
    // Only builds the record: neither the folder nor the entry in users.ini exists until save is
    // called, and some tests rely on that.
    UserProfile profile(const std::string& name, const std::string& picture = std::string())
    {
        return {name, dir.file("dati/" + name), picture};
    }
    void save(const UserProfile& p)
    {
        // The folder is made along with the entry, so a saved profile starts with a data folder
        // that exists.
        fs::create_directories(p.dataFolder);
        ASSERT_TRUE(list.Save(p));
    }
    // A dialog over the profiles of users.ini, opened as the program opens it.
    std::unique_ptr<ProfileSelectDialog> openDialog(Mode mode,
                                                    const std::string& dataFolderInUse = std::string())
    {
        // The names come from the same decision the program takes at its start, with an empty
        // command line. In Startup mode a lone profile would be taken without a dialog, so callers
        // using that mode save several first.
        const auto outcome = ProfileSelection::Open(list, CommandLine(), mode);
        EXPECT_EQ(outcome.action, ProfileSelection::Action::ShowDialog);
        auto dialog = std::make_unique<ProfileSelectDialog>(list, mode, outcome.names, dataFolderInUse);
        // Shown but not executed, so control comes back to the test, which then presses the
        // buttons itself.
        dialog->show();
        return dialog;
    }

    // Must stay ahead of `list`, which is initialised from its path: members are built in the
    // order they are declared.
    TempDir dir;
    UserList list{dir.path()};
    ScriptedMessageBox box;
};

} // namespace

TEST_F(ProfileDialogsTest, FirstRunGoesOnWithTheDefaultProfile)
{
    // The first start of an installed program: no users.ini, no question.
    DialogGuard guard;
    // Should a dialog come up by mistake, the guard rejects it and the test fails on shown()
    // instead of hanging here.
    EXPECT_EQ(RunProfileSelection(nullptr, "", dir.path()), std::optional(dir.path()));
    EXPECT_FALSE(guard.shown());
    EXPECT_EQ(list.Names(), std::vector<std::string>{"default"});
    EXPECT_EQ(list.Load("default").imageFile, dir.file("Icons"));
}

TEST_F(ProfileDialogsTest, ALoneProfileIsChosenAndOkTakesIt)
{
    // Asked for with "-m" on the first run: the one profile there is stands chosen.
    const auto outcome = ProfileSelection::Open(list, CommandLine("-m"), Mode::Startup);
    ASSERT_EQ(outcome.action, ProfileSelection::Action::ShowDialog);
    // Built by hand because openDialog passes an empty command line, with which a lone profile is
    // taken without asking.
    ProfileSelectDialog dialog(list, Mode::Startup, outcome.names, std::string());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Seleziona l'utente");
    EXPECT_TRUE(child(&dialog, "exitButton")->isVisible());
    EXPECT_EQ(dialog.listedNames(), std::vector<std::string>{"default"});
    EXPECT_EQ(dialog.selectedName(), std::optional<std::string>("default"));
    saveScreenshot(&dialog, "profile_select_single");
    click(&dialog, "okButton");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenFolder(), dir.path());
}

TEST_F(ProfileDialogsTest, AmongSeveralOkNeedsASelection)
{
    save(profile("Mario"));
    save(profile("Luca"));
    auto dialog = openDialog(Mode::Startup);
    EXPECT_FALSE(dialog->selectedName()); // listed, not chosen

    // The box is raised and answered inside the click, so its expectation must be queued first.
    box.expect("E' necessario selezionare\nun utente prima di continuare");
    click(dialog.get(), "okButton");
    box.verify();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(box.shown().back().title, "Attenzione");
    EXPECT_EQ(box.shown().back().icon, MessageBox::Icon::Information);

    // A double click on a profile chooses it.
    auto* users = child<QListWidget>(dialog.get(), "userList");
    // Item rectangles are empty until the list has been laid out, and a click at the centre of an
    // empty one would miss the row. Row 1 is Mario: it was saved first, but the list is sorted and
    // Luca comes before it.
    ASSERT_TRUE(quillon::test::waitUntil([&] { return !users->visualItemRect(users->item(1)).isEmpty(); }));
    const QRect rect = users->visualItemRect(users->item(1));
    QTest::mouseClick(users->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(users->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->chosenFolder(), dir.file("dati/Mario"));
}

TEST_F(ProfileDialogsTest, ShortcutsSkipTheDialog)
{
    // One start of the program: the profiles stored, the command line given and the profile whose
    // folder must come back.
    struct Case
    {
        std::vector<std::string> profiles;
        std::string commandLine;
        std::optional<std::string> chosen; // nothing: the dialog comes and is left with "Esci"
    };
    // With one profile an unknown name after -u is ignored and that profile is taken, while "-m"
    // still forces the dialog. With several, "-u mario" finds "Mario" whatever the case, -U works
    // like -u even behind another switch, and an unknown name or no name at all leads to the
    // dialog.
    const Case cases[] = {
        {{"Mario"}, "", "Mario"},
        {{"Mario"}, "-u nessuno", "Mario"},
        {{"Mario"}, "-m", std::nullopt},
        {{"Anna", "Mario", "Luca"}, "-u mario", "Mario"},
        {{"Anna", "Anna-Maria", "Luca"}, "--tray -U Anna-Maria", "Anna-Maria"},
        {{"Anna", "Mario"}, "-u nessuno", std::nullopt},
        {{"Anna", "Mario"}, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        // users.ini is removed so that each case sees just its own profiles; otherwise Mario from
        // the first case would still be listed in the later ones.
        fs::remove(list.FilePath());
        for (const std::string& name : c.profiles)
            save(profile(name));
        // A fresh guard for each case, because shown() never goes back to false.
        DialogGuard guard;
        const std::optional<std::string> folder = RunProfileSelection(nullptr, c.commandLine, dir.path());
        EXPECT_EQ(guard.shown(), !c.chosen);
        // A dialog left by the guard gives no folder, so the two expectations together tell a
        // skipped dialog from a rejected one.
        EXPECT_EQ(folder, c.chosen ? std::optional(dir.file("dati/" + *c.chosen)) : std::nullopt);
    }
}

TEST_F(ProfileDialogsTest, ListsPicturesAndNamesSorted)
{
    const std::string picture = dir.file("Icons/zeta.bmp");
    fs::create_directories(dir.file("Icons"));
    // Wider than high on purpose: the picture has to be fitted into the square icon and still show
    // red at its centre.
    QImage red(64, 32, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(ui::toQt(picture), "BMP"));
    writeAll(dir.file("Icons/broken.bmp"), "not a picture");

    // The five profiles cover the kinds of picture entry: a readable bitmap, a folder, a file that
    // is not a picture, a missing file and an empty string. Only the first may give an icon of its
    // own.
    save(profile("zeta", picture));
    save(profile("Anna", dir.file("Icons")));
    save(profile("mario", dir.file("Icons/broken.bmp")));
    save(profile("Bruno", dir.file("Icons/missing.bmp")));
    // The name is stored with à as the single byte E0; the list widget must show it as the proper
    // character, while listedNames gives the stored bytes back.
    save(profile("Citt\xE0"));

    auto dialog = openDialog(Mode::Startup);
    EXPECT_EQ(dialog->listedNames(),
              (std::vector<std::string>{"Anna", "Bruno", "Citt\xE0", "mario", "zeta"}));
    auto* users = child<QListWidget>(dialog.get(), "userList");
    EXPECT_EQ(users->item(2)->text(), QString::fromUtf8("Città"));
    EXPECT_EQ(users->iconSize(), QSize(48, 48));
    // The fallback picture is sampled in the same way as the rows, so the comparison does not
    // depend on its actual colour.
    const QColor standard = centreOf(QIcon(ProfileSelectDialog::defaultPicture()));
    EXPECT_EQ(centreOf(users->item(4)->icon()), QColor(Qt::red));
    // Rows 0 to 3 are Anna, Bruno, Città and mario, all without a usable picture; zeta in row 4 is
    // the one with the red bitmap.
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(centreOf(users->item(row)->icon()), standard) << row;

    // The lookup ignores case: "MARIO" selects the profile stored as "mario", and the folder that
    // comes back has the stored spelling.
    ASSERT_TRUE(dialog->selectName("MARIO"));
    saveScreenshot(dialog.get(), "profile_select");
    click(dialog.get(), "okButton");
    EXPECT_EQ(dialog->chosenFolder(), dir.file("dati/mario"));
}

TEST_F(ProfileDialogsTest, ManagementModeCreatesAndRefusesATakenName)
{
    save(profile("Mario"));
    save(profile("Luca"));
    // The second argument is the data folder of the running user, here Luca; the dialog asks once
    // more before touching that profile.
    auto dialog = openDialog(Mode::Manage, dir.file("dati/Luca"));
    EXPECT_EQ(dialog->windowTitle(), "Gestione utenti");
    EXPECT_FALSE(child(dialog.get(), "exitButton")->isVisible());
    saveScreenshot(dialog.get(), "profile_manage");

    // Creating: the folder follows the typed name and the check offers to create it.
    dialog->setEditRunner(typingName("Anna"));
    // The expected text is a part of the box's text, whose beginning holds the folder's path.
    box.expect("non esiste. Vuoi che questa cartella sia creata?", Answer::Yes);
    click(dialog.get(), "createButton");
    box.verify();
    EXPECT_EQ(dialog->listedNames(), (std::vector<std::string>{"Anna", "Luca", "Mario"}));
    // The folder is dir/Anna and not dir/dati/Anna: a new profile starts from the program folder,
    // and the typed name is appended to that.
    EXPECT_EQ(list.Load("Anna").dataFolder, dir.file("Anna"));
    EXPECT_EQ(list.Load("Anna").imageFile, dir.file("Icons"));
    EXPECT_TRUE(fs::is_directory(dir.file("Anna")));

    // The order of the boxes matters. The edit dialog first asks about its own folder, dir/ANNA,
    // when its "OK" is pressed; only after it has returned is the name compared, ignoring case,
    // with those already taken.
    dialog->setEditRunner(typingName("ANNA"));
    box.expect("non esiste", Answer::Yes);
    box.expect("L'utente \"ANNA\" esiste già; impossibile\ncrearne uno con lo stesso nome");
    click(dialog.get(), "createButton");
    box.verify();
    // Names gives the order in which the profiles were saved, whereas listedNames is sorted, so
    // the same three names are expected in two different orders.
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"Mario", "Luca", "Anna"}));
    EXPECT_EQ(dialog->listedNames().size(), 3u);

    // Cancelling the edit dialog changes nothing.
    dialog->setEditRunner([](QWidget*, const UserProfile&) { return std::nullopt; });
    click(dialog.get(), "createButton");
    EXPECT_EQ(list.Names().size(), 3u);

    // Commands that need a profile say so; "OK" in management mode just closes.
    box.expect("E' necessario selezionare");
    click(dialog.get(), "modifyButton");
    box.expect("E' necessario selezionare");
    click(dialog.get(), "deleteButton");
    box.verify();
    click(dialog.get(), "okButton");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(ProfileDialogsTest, ModifyRenamesMovesAndRefuses)
{
    save(profile("Mario"));
    save(profile("Luca"));
    writeAll(dir.file("dati/Mario/Rubrica.qlx"), "rubrica di mario");
    writeAll(dir.file("dati/Luca/options.ini"), "[Opzioni]\n");
    auto dialog = openDialog(Mode::Manage, dir.file("dati/Luca"));

    // Another case of the same name is a name already taken.
    ASSERT_TRUE(dialog->selectName("Mario"));
    // The name is typed first because that moves the folder field; typing the existing folder
    // afterwards puts it back, and no question about creating a folder comes before the refusal.
    // Capturing by reference is enough here, as the runner is used only in the click below.
    dialog->setEditRunner(editing([&](ProfileEditDialog& d) {
        retype(child<QLineEdit>(&d, "nameEdit"), "mario");
        retype(child<QLineEdit>(&d, "folderEdit"), ui::toQt(dir.file("dati/Mario")));
    }));
    box.expect("L'utente \"mario\" esiste già; impossibile\nassegnare lo stesso nome ad un altro");
    click(dialog.get(), "modifyButton");
    box.verify();
    // The refusal must leave the old spelling in both places, in users.ini and in the list on
    // screen.
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"Mario", "Luca"}));
    EXPECT_EQ(dialog->listedNames(), (std::vector<std::string>{"Luca", "Mario"}));

    // A new name and a folder typed by hand: users.ini, the list and the data follow.
    const std::string moved = dir.file("rossi");
    // Again the name goes first: a folder typed before it would also hold, but this order leaves
    // the typed folder as the last word.
    dialog->setEditRunner(editing([&](ProfileEditDialog& d) {
        retype(child<QLineEdit>(&d, "nameEdit"), "Alberto Rossi");
        retype(child<QLineEdit>(&d, "folderEdit"), ui::toQt(moved));
    }));
    // This question comes from the edit dialog's "OK", before the profile is renamed and its files
    // are moved.
    box.expect("non esiste", Answer::Yes);
    click(dialog.get(), "modifyButton");
    box.verify();
    EXPECT_EQ(dialog->listedNames(), (std::vector<std::string>{"Alberto Rossi", "Luca"}));
    // After the rename the entry has a new place in the sorted list, and the selection must follow
    // it there.
    EXPECT_EQ(dialog->selectedName(), "Alberto Rossi");
    EXPECT_FALSE(list.Exists("Mario"));
    EXPECT_EQ(list.Load("Alberto Rossi").dataFolder, moved);
    // The content is compared, not just the file's presence, to show that the phonebook itself was
    // moved and not created anew.
    EXPECT_EQ(readAll(moved + "/Rubrica.qlx"), "rubrica di mario");
    EXPECT_FALSE(fs::exists(dir.file("dati/Mario")));

    // The running user's folder: asked first, and "No" leaves everything.
    ASSERT_TRUE(dialog->selectName("luca"));
    // The name stays as it is, so the only change is the folder of the user the dialog was opened
    // for.
    dialog->setEditRunner(editing([&](ProfileEditDialog& d) {
        retype(child<QLineEdit>(&d, "folderEdit"), ui::toQt(dir.file("altrove")));
    }));
    // Two boxes in this order: "Yes" only settles the folder question inside the edit dialog, and
    // the "No" that follows still stops the whole change.
    box.expect("non esiste", Answer::Yes);
    box.expect("Si stanno per modificare i dati dell'utente corrente.", Answer::No);
    click(dialog.get(), "modifyButton");
    box.verify();
    EXPECT_EQ(list.Load("Luca").dataFolder, dir.file("dati/Luca"));
    EXPECT_TRUE(fs::exists(dir.file("dati/Luca/options.ini")));
}

TEST_F(ProfileDialogsTest, DeleteAsksWhatToDoWithTheData)
{
    save(profile("Mario"));
    save(profile("Luca"));
    save(profile("Anna"));
    writeAll(dir.file("dati/Mario/Rubrica.qlx"), "x");
    writeAll(dir.file("dati/Mario/codaSMS.dat"), "x");
    writeAll(dir.file("dati/Luca/Rubrica.qlx"), "x");
    // This profile has the program folder itself as its data folder. It is the same folder that
    // holds users.ini, so it cannot become empty when the profile's data are deleted.
    ASSERT_TRUE(list.Save({"Prog", dir.path(), ""}));
    writeAll(dir.file("options.ini"), "x");
    auto dialog = openDialog(Mode::Manage, dir.file("dati/Anna"));

    // Cancel: nothing happens.
    ASSERT_TRUE(dialog->selectName("Mario"));
    // Cancel differs from "No": it keeps the profile as well as the data, so all four entries must
    // still be listed.
    box.expect("Hai clickato per cancellare l'utente \"Mario\".", Answer::Cancel);
    click(dialog.get(), "deleteButton");
    box.verify();
    EXPECT_TRUE(list.Exists("Mario"));
    EXPECT_EQ(dialog->listedNames().size(), 4u);

    // No: the profile goes, its data stay.
    ASSERT_TRUE(dialog->selectName("Luca"));
    box.expect("Vuoi cancellare anche i dati", Answer::No);
    click(dialog.get(), "deleteButton");
    box.verify();
    EXPECT_FALSE(list.Exists("Luca"));
    EXPECT_TRUE(fs::exists(dir.file("dati/Luca/Rubrica.qlx")));

    // Yes: the data files and then the emptied folder go too.
    ASSERT_TRUE(dialog->selectName("Mario"));
    box.expect("Vuoi cancellare anche i dati", Answer::Yes);
    click(dialog.get(), "deleteButton");
    box.verify();
    EXPECT_FALSE(list.Exists("Mario"));
    EXPECT_FALSE(fs::exists(dir.file("dati/Mario")));

    // The program folder keeps the program's own files: its removal is reported, the profile goes.
    ASSERT_TRUE(dialog->selectName("Prog"));
    box.expect("Vuoi cancellare anche i dati", Answer::Yes);
    // The failed removal is a second box after the question, and by then the data files are
    // already gone.
    box.expect("La cartella \"" + dir.path() + "\" non puo' essere rimossa");
    click(dialog.get(), "deleteButton");
    box.verify();
    // options.ini counts as the profile's data and is deleted; users.ini next to it is not, since
    // it holds the remaining profiles.
    EXPECT_FALSE(fs::exists(dir.file("options.ini")));
    EXPECT_TRUE(fs::exists(list.FilePath()));

    // The running user's profile: asked again, "No" keeps it whole.
    ASSERT_TRUE(dialog->selectName("Anna"));
    // "Yes" to deleting the data is not enough for the running user: the second question decides,
    // and its "No" also keeps the entry in users.ini.
    box.expect("Vuoi cancellare anche i dati", Answer::Yes);
    box.expect("Si stanno per cancellare i dati dell'utente corrente.", Answer::No);
    click(dialog.get(), "deleteButton");
    box.verify();
    EXPECT_TRUE(list.Exists("Anna"));
    EXPECT_EQ(dialog->listedNames(), std::vector<std::string>{"Anna"});
}

namespace {

// Scripted file choosers: records what the picture's "Sfoglia" asked for.
class FakeChoosers : public Choosers
{
public:
    // Puts itself in place of the current choosers and remembers them; the destructor restores
    // them, so the fake is active just for the scope of the object.
    FakeChoosers() : m_previous(Choosers::install(this)) {}
    ~FakeChoosers() override { Choosers::install(m_previous); }

    // Returns at once with the prepared answer and keeps what it was asked for, so the test can
    // check the starting path and filter after the click.
    std::optional<QString> openFile(QWidget*, const QString&, const QString& dir,
                                    const QString& filter) override
    {
        startDir = dir;
        // The parameter hides the field of the same name, hence the explicit `this`.
        this->filter = filter;
        return answer;
    }
    // The profile dialogs have no use for a save chooser, so being asked for one fails the test;
    // the folder chooser below does the same, since folders go through the dialog's own picker.
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        ADD_FAILURE() << "save chooser";
        return std::nullopt;
    }
    std::optional<QString> folder(QWidget*, const QString&, const QString&) override
    {
        ADD_FAILURE() << "folder chooser";
        return std::nullopt;
    }
    std::optional<QColor> colour(QWidget*, const QColor&) override { return std::nullopt; }

    // What openFile gives back; while unset it stands for a chooser left without a choice.
    std::optional<QString> answer;
    QString startDir;
    QString filter;

private:
    Choosers* m_previous;
};

} // namespace

TEST_F(ProfileDialogsTest, EditDialogFolderFollowsTheNameUntilChosen)
{
    const std::string base = dir.path();
    ProfileEditDialog dialog(list.NewProfile(), nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Gestione utenti");
    auto* name = child<QLineEdit>(&dialog, "nameEdit");
    auto* folder = child<QLineEdit>(&dialog, "folderEdit");
    EXPECT_EQ(folder->text(), ui::toQt(base)); // filling at opening is no choice of the user

    // The name is typed letter by letter and the folder is rebuilt from the base each time, so it
    // ends as base/Anna and not as a chain of partial names.
    QTest::keyClicks(name, "Anna");
    EXPECT_EQ(folder->text(), ui::toQt(base + "/Anna"));
    EXPECT_FALSE(dialog.folderChosenByUser());
    saveScreenshot(&dialog, "profile_edit");

    // "Sfoglia" hands the picker its texts and the folder; a chosen folder stops the following.
    QString askedTitle, askedInstruction, askedStart;
    // Stands in for the picker window: it notes the texts and starting folder it receives and
    // answers with a fixed folder.
    dialog.setFolderPicker(
        [&](QWidget*, const QString& title, const QString& instruction, const QString& start) {
            askedTitle = title;
            askedInstruction = instruction;
            askedStart = start;
            return std::optional<QString>(ui::toQt(base + "/scelta"));
        });
    click(&dialog, "browseFolderButton");
    EXPECT_EQ(askedTitle, "Seleziona la cartella");
    EXPECT_EQ(askedInstruction, "Seleziona la cartella nella quale verranno salvati i dati dell'utente");
    EXPECT_EQ(askedStart, ui::toQt(base + "/Anna"));
    EXPECT_EQ(folder->text(), ui::toQt(base + "/scelta"));
    // The letters are added to the field, making the name "Annalisa". If the folder were still
    // following, it would now be base/Annalisa.
    QTest::keyClicks(name, "lisa");
    EXPECT_EQ(folder->text(), ui::toQt(base + "/scelta"));

    // A picker left with "Annulla" keeps the field as it was.
    dialog.setFolderPicker(
        [](QWidget*, const QString&, const QString&, const QString&) { return std::nullopt; });
    click(&dialog, "browseFolderButton");
    EXPECT_EQ(folder->text(), ui::toQt(base + "/scelta"));
}

TEST_F(ProfileDialogsTest, EditDialogTypedFolderAndOkChecks)
{
    // The profile is not saved, so neither its entry nor the folder dati/Mario exists; the dialog
    // works on the record alone.
    ProfileEditDialog dialog(profile("Mario", dir.file("Icons/mario.bmp")), nullptr);
    dialog.show();
    auto* name = child<QLineEdit>(&dialog, "nameEdit");
    auto* folder = child<QLineEdit>(&dialog, "folderEdit");
    EXPECT_EQ(dialog.baseFolder(), dir.file("dati/Mario"));

    // Typing in the folder field is a choice: the name no longer moves it.
    retype(folder, "dati relativi");
    retype(name, "Luigi");
    EXPECT_EQ(folder->text(), "dati relativi");
    // A relative path is refused outright, without the offer to create it, and the dialog stays
    // open for another try.
    box.expect("La cartella\ndati relativi\nè invalida; per favore, riselezionala.");
    click(&dialog, "okButton");
    box.verify();
    EXPECT_TRUE(dialog.isVisible());

    // The folder is still invalid at this point, yet only the empty name is reported: the name is
    // checked first and the first failure ends the check.
    name->clear();
    box.expect("Il nome dell'utente non può essere vuoto!");
    click(&dialog, "okButton");
    box.verify();
    EXPECT_EQ(box.shown().back().title, "");
    EXPECT_EQ(box.shown().back().icon, MessageBox::Icon::Warning);
    EXPECT_TRUE(dialog.isVisible());

    // A picture field ending in ".bmp" starts the chooser on that file; the choice fills the field.
    FakeChoosers choosers;
    choosers.answer = ui::toQt(dir.file("Icons/nuova.bmp"));
    click(&dialog, "browsePictureButton");
    EXPECT_EQ(choosers.startDir, ui::toQt(dir.file("Icons/mario.bmp")));
    EXPECT_EQ(choosers.filter, "Bitmap files (*.bmp)");
    EXPECT_EQ(child<QLineEdit>(&dialog, "pictureEdit")->text(), ui::toQt(dir.file("Icons/nuova.bmp")));

    // The name field was cleared above, so plain typing is enough; the folder needs retype because
    // it still holds the relative path.
    QTest::keyClicks(name, "Luigi");
    retype(folder, ui::toQt(dir.file("dati/Luigi")));
    box.expect("non esiste", Answer::No); // refusing the folder keeps the dialog open
    click(&dialog, "okButton");
    box.verify();
    EXPECT_TRUE(dialog.isVisible());
    box.expect("non esiste", Answer::Yes);
    click(&dialog, "okButton");
    box.verify();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The folder exists as soon as the dialog is accepted: the "Yes" creates it here, without any
    // profile having been saved.
    EXPECT_TRUE(fs::is_directory(dir.file("dati/Luigi")));
    // The result is read from the dialog after it was accepted, and carries the typed name, the
    // typed folder and the picture from the chooser.
    const UserProfile edited = dialog.profile();
    EXPECT_EQ(edited.name, "Luigi");
    EXPECT_EQ(edited.dataFolder, dir.file("dati/Luigi"));
    EXPECT_EQ(edited.imageFile, dir.file("Icons/nuova.bmp"));
}

TEST_F(ProfileDialogsTest, FolderPickerPathFieldIsEditable)
{
    fs::create_directories(dir.file("dati/Mario"));
    fs::create_directories(dir.file("dati/Luca"));
    // The starting folder "Nuovo" is deliberately not created, while its parent has two real
    // subfolders for the tree to show.
    FolderPickerDialog picker("Seleziona la cartella",
                              "Seleziona la cartella nella quale verranno salvati i dati dell'utente",
                              ui::toQt(dir.file("dati/Nuovo")));
    picker.show();
    auto* path = child<QLineEdit>(&picker, "pathEdit");
    auto* ok = child(&picker, "okButton");
    auto* tree = child<QTreeView>(&picker, "folderTree");

    // A starting folder still to be created stays in the field; the tree shows where it would go.
    EXPECT_EQ(picker.path(), ui::toQt(dir.file("dati/Nuovo")));
    // The tree can only select what exists, so it falls back to the parent, "dati".
    EXPECT_EQ(tree->currentIndex().data(QFileSystemModel::FilePathRole).toString(),
              ui::toQt(dir.file("dati")));
    // From top to bottom: the instruction, the path field, the tree.
    EXPECT_GT(path->geometry().y(), child<QLabel>(&picker, "instruction")->geometry().y());
    EXPECT_LT(path->geometry().y(), tree->geometry().y());

    // Choosing in the tree writes the field.
    tree->expand(tree->currentIndex());
    // QFileSystemModel reads folders in the background, so the two rows, Luca and Mario, appear
    // some time after the node is expanded.
    ASSERT_TRUE(quillon::test::waitUntil([&] { return tree->model()->rowCount(tree->currentIndex()) == 2; }));
    // Row 0 may be either folder while the sorting is pending, so the field is compared with the
    // path that row reports and not with a fixed name.
    const QModelIndex first = tree->model()->index(0, 0, tree->currentIndex());
    tree->setCurrentIndex(first);
    EXPECT_EQ(picker.path(), first.data(QFileSystemModel::FilePathRole).toString());
    // The tree sorts its folders by name once it has read them.
    EXPECT_TRUE(quillon::test::waitUntil([&] {
        return tree->model()->index(0, 0, tree->currentIndex().parent()).data().toString() == "Luca";
    }));
    tree->scrollTo(tree->currentIndex(), QAbstractItemView::PositionAtCenter);
    saveScreenshot(&picker, "folder_picker");

    // An empty path disables "OK"; any typed text enables it again, even a folder that does not
    // exist yet.
    retype(path, "");
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(path, ui::toQt(dir.file("da creare")));
    EXPECT_TRUE(ok->isEnabled());
    click(&picker, "okButton");
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.path(), ui::toQt(dir.file("da creare")));
    EXPECT_FALSE(fs::exists(dir.file("da creare"))); // the folder check creates it, not the picker
}
