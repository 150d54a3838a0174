/*
 * Runs PhoneImportDialog against a fake phone, a separate program that plays a text script on a
 * pseudo-terminal. A test passes its script to startPhone, gives the returned device path to the
 * dialog along with shortened waits, and starts the import. The import goes on after the start
 * call returns, so the test polls with waitUntil until IsRunning turns false or a name shows up in
 * the log. The log, the buttons and TakeContacts then tell how the import ended.
 */
#include "phonebook/PhoneImportDialog.h"

#include "RunningPhone.h"
#include "TempDir.h"
#include "WidgetTest.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>

using namespace quillon;
using quillon::test::RunningPhone;
using quillon::test::TempDir;
using quillon::test::waitUntil;
using quillon::test::writeAll;

namespace {

// Short waits: the tests never sit through the phone's real silences.
PhoneImportSettings quickSettings()
{
    PhoneImportSettings s;
    s.replySilence = std::chrono::milliseconds(1500);
    s.quickPollMs = 50;
    s.quickPolls = 4;
    return s;
}

class PhoneImportDialogTest : public ::testing::Test
{
protected:
    // The fake phone on a pseudo-terminal, answering from this script; its device path.
    std::string startPhone(const std::string& script)
    {
        // Written before the program starts, since the program gets the path of this script as its
        // argument.
        writeAll(m_dir.file("phone.txt"), script);
        m_phone = std::make_unique<RunningPhone>(FAKE_PHONE_PROGRAM,
                                                 std::vector<std::string>{m_dir.file("phone.txt")});
        // The program announces its device on the first line it prints. Callers check that the
        // path is not empty before they use it.
        return test::deviceOf(m_phone->firstLine());
    }

    QPushButton* button(PhoneImportDialog& dialog, int id) { return test::control<QPushButton>(dialog, id); }

    // Declared before m_phone, so the phone is destroyed first and its script's directory outlives
    // it.
    TempDir m_dir;
    std::unique_ptr<RunningPhone> m_phone;
};

} // namespace

// The machine's own serial devices are never opened: the dialog gets the fake phone's device only.
TEST_F(PhoneImportDialogTest, ReadsThePhoneWhileTheWindowKeepsAnsweringAndEnablesAdding)
{
    // SM holds two entries while ME answers with an error: the failing storage must be logged
    // without losing the contacts of the other.
    const std::string device = startPhone("manufacturer=Nokia\nmodel=6310i\n"
                                          "storage SM=(1-250)\nstorage ME=error\n"
                                          "entry SM=1,\"3471234567\",129,\"Mario\"\n"
                                          "entry SM=2,\"+393471234567\",145,\"Anna\"\n");
    ASSERT_FALSE(device.empty());
    // The missing port comes first, so reaching the phone shows that a failed open moves the
    // search on to the next device.
    PhoneImportDialog dialog({"/nonexistent/ttyUSB9", device}, quickSettings());
    dialog.show();
    EXPECT_FALSE(button(dialog, PhoneImportDialog::kAdd)->isEnabled());
    button(dialog, PhoneImportDialog::kImport)->click();
    // Still running right after click() returns, so the import is not carried out inside the click
    // handler.
    EXPECT_TRUE(dialog.IsRunning());
    EXPECT_FALSE(button(dialog, PhoneImportDialog::kImport)->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !dialog.IsRunning(); }, 30000));

    const QString log = dialog.LogText();
    EXPECT_TRUE(log.startsWith("Ricerca collegamenti ad un cellulare...")) << log.toStdString();
    EXPECT_TRUE(log.contains("Impossibile aprire la porta /nonexistent/ttyUSB9")) << log.toStdString();
    EXPECT_TRUE(log.contains("Produttore: Nokia")) << log.toStdString();
    EXPECT_TRUE(log.contains("Impossibile importare dalla memora del cellulare")) << log.toStdString();
    EXPECT_TRUE(log.contains("Importati 2 contatti in totale")) << log.toStdString();
    EXPECT_TRUE(button(dialog, PhoneImportDialog::kAdd)->isEnabled());
    test::saveScreenshot(&dialog, QStringLiteral("phone_import_done"));

    const PhoneImport::ContactList contacts = dialog.TakeContacts();
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_EQ(contacts.front().nome, "Mario");
    // The script gives this number as 3471234567 with type 129, without a country code; the +39 is
    // added on the import side.
    EXPECT_EQ(contacts.front().GetFullNumber(), "+393471234567");
}

TEST_F(PhoneImportDialogTest, NoPhoneLeavesAddingDisabled)
{
    // Two different failures: the first path does not exist, while /dev/null can be opened but is
    // not a terminal.
    PhoneImportDialog dialog({"/nonexistent/ttyACM0", "/dev/null"}, quickSettings());
    dialog.show();
    dialog.Start();
    ASSERT_TRUE(waitUntil([&] { return !dialog.IsRunning(); }, 30000));
    const QString log = dialog.LogText();
    EXPECT_TRUE(log.contains("Impossibile aprire la porta /nonexistent/ttyACM0")) << log.toStdString();
    // The log ends by saying what became of the search, and never claims a connection.
    EXPECT_TRUE(log.endsWith("Nessun cellulare trovato: controlla il cavo, che il cellulare sia acceso e "
                             "sbloccato, l'impostazione \"SerialPorts\" di installation.ini e che il tuo "
                             "utente sia nel gruppo \"dialout\"\n"))
        << log.toStdString();
    EXPECT_FALSE(log.contains("stabilita")) << log.toStdString();
    EXPECT_FALSE(button(dialog, PhoneImportDialog::kAdd)->isEnabled());
    // Importing is possible again after a failure, so the user can fix the cable and retry in the
    // same dialog.
    EXPECT_TRUE(button(dialog, PhoneImportDialog::kImport)->isEnabled());
    test::saveScreenshot(&dialog, QStringLiteral("phone_import_failed"));
}

// A phone falls silent in the middle of its list: "Annulla" does not wait the 30 seconds out.
TEST_F(PhoneImportDialogTest, CancelStopsTheDialogueAtOnceAndAddsNothing)
{
    // The script lists two entries, but silent-after=1 makes the phone stop in the middle, which
    // leaves the dialog waiting for more.
    const std::string device = startPhone("manufacturer=Nokia\nmodel=6310i\nstorage SM=(1-250)\n"
                                          "entry SM=1,\"3471234567\",129,\"Mario\"\n"
                                          "entry SM=2,\"3471234568\",129,\"Anna\"\nsilent-after=1\n");
    ASSERT_FALSE(device.empty());
    PhoneImportDialog dialog({device}, quickSettings());
    dialog.show();
    dialog.Start();
    // Waiting for the first name places the cancel after a contact has been read. The empty list
    // at the end then shows that cancelling drops contacts already received.
    ASSERT_TRUE(waitUntil([&] { return dialog.LogText().contains("Mario"); }, 20000))
        << dialog.LogText().toStdString();
    const auto before = std::chrono::steady_clock::now();
    // The import must have stopped by the time reject() returns: IsRunning is checked right after
    // it, with no waiting loop.
    dialog.reject();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
    EXPECT_FALSE(dialog.IsRunning());
    EXPECT_TRUE(dialog.TakeContacts().empty());
}

// A phone set to the GSM character set: names that happen to look like hexadecimal stay as they are,
// and the alphabet's own characters arrive as Windows-1252.
TEST_F(PhoneImportDialogTest, NamesComeInTheCharacterSetThePhoneUses)
{
    // Each of the first five names is four hexadecimal digits, the length of one UCS-2 unit.
    // Decoded that way, "1234" would shrink to the single character U+1234.
    const std::string device = startPhone("charset=GSM\nstorage SM=(1-250)\nstorage ME=(1-10)\n"
                                          "entry SM=1,\"3471234561\",129,\"Fede\"\n"
                                          "entry SM=2,\"3471234562\",129,\"CAFE\"\n"
                                          "entry SM=3,\"3471234563\",129,\"Dede\"\n"
                                          "entry SM=4,\"3471234564\",129,\"Abba\"\n"
                                          "entry SM=5,\"3471234565\",129,\"1234\"\n"
                                          "entry SM=6,\"3471234566\",129,\"Agnès & Çà @£€ [Δ]\"\n");
    ASSERT_FALSE(device.empty());
    PhoneImportDialog dialog({device}, quickSettings());
    dialog.Start();
    ASSERT_TRUE(waitUntil([&] { return !dialog.IsRunning(); }, 30000));
    std::vector<std::string> names;
    for (const Contact& contact : dialog.TakeContacts())
        names.push_back(contact.nome);
    // In Windows-1252 è is E8, Ç is C7, à is E0, £ is A3 and € is 80. Δ has no place there and
    // becomes a question mark.
    EXPECT_EQ(names, (std::vector<std::string>{"Fede", "CAFE", "Dede", "Abba", "1234",
                                               "Agn\xE8s & \xC7\xE0 @\xA3\x80 [?]"}))
        << dialog.LogText().toStdString();
    // The log shows the same name as readable text, so the bytes must be converted from
    // Windows-1252 for display, with the lost Δ still a question mark.
    EXPECT_TRUE(dialog.LogText().contains(QStringLiteral("Agnès & Çà @£€ [?]: +393471234566")))
        << dialog.LogText().toStdString();
}
