#include "shell/options/DeliveryOptionsPage.h"
#include "shell/options/OptionsDialog.h"
#include "shell/options/RouteCredentialsWidget.h"

#include "GatewaySim.h"
#include "ScriptedMessageBox.h"
#include "TempDir.h"
#include "TestRoute.h"
#include "WidgetTest.h"
#include "delivery/RouteRegistry.h"
#include "delivery/web/GatewayRoute.h"
#include "gateway/InstallationSettings.h"
#include "phonebook/PhoneBook.h"
#include "settings/Credentials.h"
#include "settings/Options.h"
#include "widgets/UiText.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace quillon {
namespace {

// The page "Invio" over the built-in gateway (on a loopback port) and a phone route of tests only.
class DeliveryOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.start());
        InstallationSettings settings;
        settings.gatewayHost = "127.0.0.1";
        settings.gatewayPort = m_sim.port();
        auto gateway = std::make_unique<GatewayRoute>(SendSmartProvider::BuiltIn(settings));
        m_gateway = gateway.get();
        m_routes.Add(std::move(gateway));
        m_routes.Add(std::make_unique<test::TestRoute>("Telefono"));
        m_options.SetFilePath(m_data.file("options.ini"));
        ASSERT_TRUE(m_options.SaveAll());
    }

    OptionsDialog& open()
    {
        m_dialog =
            std::make_unique<OptionsDialog>(OptionsForm::From(m_options), m_program.path(), m_book,
                                            m_options.defaultMessage.recipient, m_routes, m_data.path());
        m_dialog->show();
        m_dialog->tabs()->setCurrentIndex(OptionsDialog::kDeliveryPage);
        return *m_dialog;
    }
    DeliveryOptionsPage& page() const
    {
        return *static_cast<DeliveryOptionsPage*>(m_dialog->page(OptionsDialog::kDeliveryPage));
    }
    // OK as the main window does it: the options, then each route's settings.
    void accept()
    {
        m_dialog->accept();
        ASSERT_EQ(m_dialog->result(), QDialog::Accepted);
        SmsRecord templ;
        m_dialog->Form().ApplyTo(m_options, templ, [] { return true; });
        ASSERT_TRUE(m_options.SaveAll());
        ASSERT_TRUE(m_dialog->ApplyRouteSettings());
        m_dialog.reset();
    }

    test::ScriptedMessageBox m_boxes;
    test::TempDir m_program;
    test::TempDir m_data;
    GatewaySim m_sim;
    RouteRegistry m_routes;
    GatewayRoute* m_gateway = nullptr;
    PhoneBook m_book;
    Options m_options;
    std::unique_ptr<OptionsDialog> m_dialog;
};

// The current route and the gateway's login go through options.ini and passwd.ini and come back; a
// second OK without changes writes no login again, and the phone route, which needs none, gets no section.
TEST_F(DeliveryOptionsTest, TheCurrentRouteAndARoutesLoginRoundTrip)
{
    open();
    EXPECT_EQ(m_dialog->tabs()->tabText(OptionsDialog::kDeliveryPage), QStringLiteral("Invio"));
    QComboBox* box = page().routeBox();
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->currentText(), QStringLiteral("Marrowby"));
    auto* login = dynamic_cast<RouteCredentialsWidget*>(page().settingsOf(0));
    ASSERT_NE(login, nullptr) << "the gateway needs a login";
    EXPECT_EQ(dynamic_cast<RouteCredentialsWidget*>(page().settingsOf(1)), nullptr);
    QTest::keyClicks(login->loginField(), QStringLiteral("mario"));
    QTest::keyClicks(login->passwordField(), QStringLiteral("segreta"));
    box->setCurrentIndex(1);
    accept();

    Options reread;
    reread.SetFilePath(m_data.file("options.ini"));
    reread.LoadAll();
    EXPECT_EQ(reread.defaultMessage.provider, "Telefono");
    std::string user, password;
    ASSERT_TRUE(Credentials(m_data.path()).LoadCredentials("Marrowby", user, password));
    EXPECT_EQ(user, "mario");
    EXPECT_EQ(password, "segreta");
    EXPECT_FALSE(Credentials(m_data.path()).LoadCredentials("Telefono", user, password));
    const std::string sealed = test::readAll(m_data.file("passwd.ini"));
    EXPECT_EQ(sealed.find("segreta"), std::string::npos) << "sealed, never in the clear";

    open();
    EXPECT_EQ(page().routeBox()->currentText(), QStringLiteral("Telefono"));
    login = dynamic_cast<RouteCredentialsWidget*>(page().settingsOf(0));
    EXPECT_EQ(login->loginField()->text(), QStringLiteral("mario"));
    std::filesystem::remove(m_data.file("passwd.ini"));
    accept();
    EXPECT_FALSE(std::filesystem::exists(m_data.file("passwd.ini"))) << "nothing changed, nothing written";
}

// "Prova" checks the gateway without sending: ready while it listens, the connection message when not.
TEST_F(DeliveryOptionsTest, ProvaConnectsToTheGatewayWithoutSending)
{
    open();
    QPushButton* check =
        m_dialog->findChild<QPushButton*>(ui::controlName(DeliveryOptionsPage::kCheckButton));
    ASSERT_NE(check, nullptr);
    check->click();
    ASSERT_TRUE(test::waitUntil([&] { return !page().CheckRunning(); }, 15000));
    EXPECT_EQ(page().checkResult()->text(), QString::fromUtf8("Il canale è pronto."));
    EXPECT_TRUE(m_sim.messages().empty());

    m_sim.stop();
    check->click();
    ASSERT_TRUE(test::waitUntil([&] { return !page().CheckRunning(); }, 15000));
    EXPECT_EQ(page().checkResult()->text(), QStringLiteral("Impossibile stabilire una connessione."));
}

TEST_F(DeliveryOptionsTest, Screenshot)
{
    OptionsDialog& dialog = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    test::saveScreenshot(&dialog, QStringLiteral("options_delivery"));
}

} // namespace
} // namespace quillon
