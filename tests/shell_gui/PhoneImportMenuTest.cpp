// "Rubrica" > "Importa rubrica" > "Da cellulare" on the running window, with the fake phone named in
// installation.ini: the contacts go to the end of the phonebook, which is saved once.
#include "shell/MainWindow.h"

#include "GatewaySim.h"
#include "RunningPhone.h"
#include "ScriptedMessageBox.h"
#include "TempDir.h"
#include "TestInstallation.h"
#include "WidgetTest.h"
#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneImportDialog.h"
#include "widgets/CommandIds.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quillon;
using quillon::test::readAll;
using quillon::test::RunningPhone;
using quillon::test::TempDir;
using quillon::test::waitUntil;
using quillon::test::writeAll;

// The stored list is checked twice, once in the window's memory and once through a second
// PhoneBook loaded from Rubrica.qlx, so an import that only changed the screen would fail.
TEST(PhoneImportMenuTest, ImportedContactsGoToTheEndOfThePhoneBookWhichIsSaved)
{
    TempDir program;
    TempDir data;
    TempDir phoneDir;
    GatewaySim sim;
    ASSERT_TRUE(sim.start());
    writeAll(phoneDir.file("phone.txt"),
             "manufacturer=Nokia\nmodel=6310i\nstorage SM=(1-250)\nstorage ME=error\n"
             "entry SM=1,\"3471234567\",129,\"Mario\"\n"
             "entry SM=2,\"021234567\",129,\"Ufficio\"\n");
    // The device name is taken from the first line the phone program prints, so the phone must be
    // running before installation.ini can name it.
    RunningPhone phone(FAKE_PHONE_PROGRAM, {phoneDir.file("phone.txt")});
    const std::string device = test::deviceOf(phone.firstLine());
    ASSERT_FALSE(device.empty());
    test::writeInstallation(program, sim);
    // The port line is added to the text writeInstallation has just written, so this has to come
    // after that call.
    writeAll(program.file("installation.ini"),
             readAll(program.file("installation.ini")) + "SerialPorts=" + device + "\n");
    writeAll(data.file("options.ini"), test::kQuietOptions);

    MainWindow window(test::startIn(program, data));
    ASSERT_TRUE(window.Initialize());
    Contact first;
    first.nome = "Anna";
    first.oppref = "347";
    first.numero = "1111111";
    window.phoneBook().AddContact(first);

    bool added = false;
    // RouteCommand stays inside the modal dialog until it closes. The steps are therefore queued
    // beforehand, and the dialog's own event loop runs them.
    QTimer::singleShot(0, &window, [&] {
        auto* dialog = qobject_cast<PhoneImportDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->Start();
        if (waitUntil([&] { return !dialog->IsRunning(); }, 60000)) {
            auto* add = test::control<QPushButton>(*dialog, PhoneImportDialog::kAdd);
            added = add->isEnabled();
            if (added)
                add->click();
        }
        // A dialog left open after a timeout or a disabled button would keep RouteCommand from
        // returning; rejecting it lets the test end and fail on `added`.
        if (dialog->isVisible())
            dialog->reject();
    });
    ASSERT_TRUE(window.RouteCommand(CommandId::kImportPhone));
    ASSERT_TRUE(added);

    std::vector<std::string> names;
    for (const Contact& c : window.phoneBook().Contacts())
        names.push_back(c.nome);
    EXPECT_EQ(names, (std::vector<std::string>{"Anna", "Mario", "Ufficio"}));
    PhoneBook saved;
    ASSERT_EQ(saved.Load(data.file("Rubrica.qlx"), 1, "", false), 1);
    EXPECT_EQ(saved.Count(), 3u);
    // Import splits the number: of 021234567 the first four digits, 0212, become the oppref.
    EXPECT_EQ(saved.Contacts().back().oppref, "0212");
}
