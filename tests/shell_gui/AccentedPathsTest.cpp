// Folders and files whose names are UTF-8 outside ASCII: the program finds, writes and names them under
// their own bytes, never under a spelling that went through the model's code page.
#include "ScopedEnv.h"
#include "ScriptedChoosers.h"
#include "ScriptedMessageBox.h"
#include "ScriptedPasswords.h"
#include "TempDir.h"
#include "TestInstallation.h"
#include "WidgetTest.h"
#include "contact/Contact.h"
#include "phonebook/PasswordDialog.h"
#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneBookFile.h"
#include "shell/Application.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowModel.h"
#include "shell/ProfileEditDialog.h"
#include "shell/ProfileSelectDialog.h"
#include "shell/UserData.h"
#include "widgets/CommandIds.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

using namespace quillon;
using quillon::test::readAll;
using quillon::test::ScopedEnv;
using quillon::test::TempDir;
using quillon::test::writeAll;
namespace fs = std::filesystem;

namespace {

// UTF-8, as the system names them.
const std::string kJose = "jos\xc3\xa9";
const std::string kDati = "dati \xc3\xa8";
const std::string kRubrica = "Rubrica \xc3\xa8.qlx";

// Every name under a folder, as bytes, sub-folders as "folder/name".
std::set<std::string> namesUnder(const std::string& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

// The names in a folder, as bytes.
std::set<std::string> entriesOf(const std::string& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

Contact contact(const char* nome, const char* numero)
{
    Contact c;
    c.nome = nome;
    c.numero = numero;
    return c;
}

} // namespace

TEST(AccentedPaths, TheProgramStartsInAnAccentedHomeAndKeepsItsFilesThere)
{
    TempDir root;
    const std::string home = root.file(kJose);
    const std::string data = home + "/" + kDati;
    fs::create_directories(data);
    writeAll(home + "/users.ini", "[Mario]\r\ndatafolder=" + data + "\r\nimagefile=" + home + "/Icons\r\n");
    writeAll(data + "/options.ini", test::kQuietOptions);
    // What a kill in the middle of saves left behind, and a copy of the user's.
    writeAll(data + "/codaSMS.dat.Xa91kP", std::string(8192, 'q'));
    writeAll(data + "/options.ini.quillon-tmp-aB3dE6", "half");
    writeAll(data + "/Rubrica.qlx.backup", "the user's");
    const ScopedEnv quillonHome("QUILLON_HOME", home);
    const QString cwd = QDir::currentPath();
    test::ScriptedMessageBox boxes;

    {
        Application::Settings settings;
        settings.instanceName =
            QStringLiteral("quillon-accent-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        Application app(settings);
        ASSERT_TRUE(app.Start());
        ASSERT_NE(app.Window(), nullptr);
        EXPECT_EQ(app.Window()->model().DataFolder(), data);
        EXPECT_EQ(app.Window()->model().ProgramFolder(), home);
        // The working copy is written where it will be read next time.
        app.Window()->phoneBook().AddContact(contact("Bruno", "5556667"));
        ASSERT_TRUE(app.Window()->model().workingCopy().Save({}));
        app.Exit();
    }
    QDir::setCurrent(cwd);

    // Only the one folder of each name, with the files in it.
    EXPECT_EQ(namesUnder(root.path()).count(kJose), 1u);
    for (const std::string& name : namesUnder(root.path()))
        EXPECT_EQ(name.rfind(kJose, 0), 0u) << name << " is not under " << kJose;
    const std::set<std::string> files = namesUnder(data);
    EXPECT_TRUE(files.count("Rubrica.qlx"));
    EXPECT_TRUE(files.count("options.ini"));
    EXPECT_FALSE(files.count("codaSMS.dat.Xa91kP"));
    EXPECT_FALSE(files.count("options.ini.quillon-tmp-aB3dE6"));
    EXPECT_EQ(readAll(data + "/Rubrica.qlx.backup"), "the user's");
    PhoneBook saved;
    ASSERT_EQ(saved.Load(data + "/Rubrica.qlx", PhoneBookFile::Plain, "", false), PhoneBookFile::kOk);
    EXPECT_EQ(saved.Count(), 1u);
    for (const auto& shown : boxes.shown())
        ADD_FAILURE() << "message box at start-up: " << shown.text;
}

TEST(AccentedPaths, APhoneBookChosenInTheDialogLoadsAndSavesUnderItsOwnName)
{
    TempDir root;
    const std::string folder = root.file(kJose);
    const std::string data = folder + "/" + kDati;
    fs::create_directories(data);
    writeAll(data + "/options.ini", test::kQuietOptions);
    const std::string chosen = folder + "/" + kRubrica;
    ASSERT_EQ(PhoneBookFile::Write(chosen, {contact("Anna", "3331112"), contact("Carlo", "3334445")},
                                   PhoneBookFile::Protected, "segreta"),
              PhoneBookFile::kOk);
    test::ScriptedMessageBox boxes;

    MainWindowStart start;
    start.programFolder = root.path();
    start.dataFolder = data;
    MainWindow window(std::move(start));
    ASSERT_TRUE(window.Initialize());

    test::ScriptedChoosers choosers;
    test::ScriptedPasswords passwords({std::string("segreta")});
    choosers.answer(chosen);
    ASSERT_TRUE(window.RouteCommand(CommandId::kLoadPhoneBook));
    EXPECT_EQ(passwords.asked, 1);
    ASSERT_EQ(window.phoneBook().Count(), 2u);
    EXPECT_EQ(window.phoneBook().Contacts().front().nome, "Anna");

    // The question names the file as the user knows it.
    EXPECT_EQ(QFileInfo(PasswordDialog::LastPhoneBookPath()).fileName(), QString::fromUtf8(kRubrica));
    PasswordDialog question(nullptr, PasswordDialog::LastPhoneBookPath());
    auto* which = question.findChild<QLabel*>(QStringLiteral("phoneBookName"));
    ASSERT_NE(which, nullptr);
    EXPECT_TRUE(which->text().contains(QStringLiteral("Rubrica \u00e8.qlx"))) << which->text().toStdString();

    // Saved back over the same file, then as a copy beside it.
    const std::string copy = folder + "/Rubrica \xc3\xa8 copia.qlx";
    choosers.answer(chosen, false);
    ASSERT_TRUE(window.RouteCommand(CommandId::kSaveCopy));
    choosers.answer(copy, false);
    ASSERT_TRUE(window.RouteCommand(CommandId::kSaveCopy));
    EXPECT_EQ(entriesOf(folder), (std::set<std::string>{kDati, kRubrica, "Rubrica \xc3\xa8 copia.qlx"}));
    for (const std::string& path : {chosen, copy}) {
        PhoneBook saved;
        ASSERT_EQ(saved.Load(path, PhoneBookFile::Plain, "", false), PhoneBookFile::kOk) << path;
        EXPECT_EQ(saved.Count(), 2u);
    }
    for (const auto& shown : boxes.shown())
        ADD_FAILURE() << "message box: " << shown.text;
}

TEST(AccentedPaths, TheProfileDialogShowsAndReturnsTheFoldersOwnName)
{
    TempDir root;
    test::ScriptedMessageBox boxes;
    const std::string base = root.file(kJose);
    fs::create_directories(base);
    const UserProfile profile{"Mario", base, base + "/Icons/mario.bmp"};
    // A picture in the accented folder shows in the list.
    fs::create_directories(base + "/Icons");
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QFile::decodeName(QByteArray::fromStdString(profile.imageFile)), "BMP"));
    EXPECT_EQ(ProfileSelectDialog::pictureFor(profile.imageFile).pixmap(48, 48).toImage().pixelColor(24, 24),
              QColor(Qt::red));

    ProfileEditDialog dialog(profile, nullptr);
    dialog.show();
    auto* folder = dialog.findChild<QLineEdit*>(QStringLiteral("folderEdit"));
    auto* picture = dialog.findChild<QLineEdit*>(QStringLiteral("pictureEdit"));
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("nameEdit"));
    ASSERT_TRUE(folder && picture && name);
    EXPECT_EQ(folder->text().toStdString(), base);
    EXPECT_EQ(picture->text().toStdString(), profile.imageFile);
    EXPECT_EQ(dialog.profile().dataFolder, profile.dataFolder);
    EXPECT_EQ(dialog.profile().imageFile, profile.imageFile);

    // A name with an accent proposes a folder of that name, as the system spells it.
    // Typed as an input method would (key clicks know only ASCII).
    name->setText(QStringLiteral("Ren\u00e9e"));
    emit name->textEdited(name->text());
    EXPECT_EQ(dialog.profile().name, "Ren\xe9"
                                     "e"); // the model's own text
    EXPECT_EQ(dialog.profile().dataFolder, base + "/Ren\xc3\xa9"
                                                  "e");
    EXPECT_EQ(folder->text().toStdString(), base + "/Ren\xc3\xa9"
                                                   "e");
}
