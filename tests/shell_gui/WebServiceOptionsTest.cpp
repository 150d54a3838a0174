#include "shell/options/DeliveryOptionsPage.h"
#include "shell/options/OptionsDialog.h"
#include "shell/options/RouteCredentialsWidget.h"
#include "shell/options/WebServiceSettingsWidget.h"

#include "GatewaySim.h"
#include "ScriptedMessageBox.h"
#include "TempDir.h"
#include "TestCertificates.h"
#include "WidgetTest.h"
#include "delivery/RouteRegistry.h"
#include "delivery/web/WebServiceDescriptionReader.h"
#include "delivery/web/WebServiceRoute.h"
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

namespace quillon {
namespace {

// The page "Invio" over two described services: one over HTTPS to the simulator, one that a file allows
// to use plain http to another machine.
class WebServiceOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        startServer(TestCertificates::Kind::Good);
        add("[service]\nname=Servizio sicuro\ncomment=Un servizio con chiave\nlink=https://www.example.net/\n"
            "url=https://127.0.0.1:" +
            std::to_string(m_sim.port()) +
            "/api/json/messages\nca_file=" + m_certs.file(TestCertificates::kCaFile) +
            "\njson={\"to\":\"<recipient>\",\"text\":\"<text>\"}\n[headers]\nAuthorization=Bearer "
            "<password>\n");
        add("[service]\nname=Servizio in chiaro\nurl=http://sms.example.net/send\ninsecure_http=1\n[query]\n"
            "to=<recipient>\ntext=<text>\n");
        m_options.SetFilePath(m_data.file("options.ini"));
        ASSERT_TRUE(m_options.SaveAll());
    }

    void startServer(TestCertificates::Kind kind)
    {
        m_sim.stop();
        ASSERT_TRUE(TestCertificates::Make(m_certs.path(), kind));
        ASSERT_TRUE(m_sim.startTls(m_certs.file(TestCertificates::kServerCertFile),
                                   m_certs.file(TestCertificates::kServerKeyFile), "127.0.0.1", m_port));
        m_port = m_sim.port();
    }

    void add(const std::string& text)
    {
        auto read = WebServiceDescriptionReader::Read(text, m_program.file("gestori/servizio.ini"));
        ASSERT_TRUE(read.description) << read.problems.front().Text();
        m_routes.Add(std::make_unique<WebServiceRoute>(std::move(*read.description)));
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
    WebServiceSettingsWidget* settings(int index) const
    {
        return dynamic_cast<WebServiceSettingsWidget*>(page().settingsOf(index));
    }
    QString prova()
    {
        m_dialog->findChild<QPushButton*>(ui::controlName(DeliveryOptionsPage::kCheckButton))->click();
        EXPECT_TRUE(test::waitUntil([&] { return !page().CheckRunning(); }, 15000));
        return page().checkResult()->text();
    }

    test::ScriptedMessageBox m_boxes;
    test::TempDir m_program;
    test::TempDir m_data;
    test::TempDir m_certs;
    int m_port = 0;
    GatewaySim m_sim;
    RouteRegistry m_routes;
    PhoneBook m_book;
    Options m_options;
    std::unique_ptr<OptionsDialog> m_dialog;
};

TEST_F(WebServiceOptionsTest, EachServiceShowsWhatItIsAndPlainHttpIsMarkedInRed)
{
    open();
    ASSERT_EQ(page().routeBox()->count(), 2);
    WebServiceSettingsWidget* secure = settings(0);
    WebServiceSettingsWidget* plain = settings(1);
    ASSERT_NE(secure, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(secure->addressLabel()->text().startsWith(QStringLiteral("https://127.0.0.1:")));
    EXPECT_EQ(secure->warningLabel(), nullptr);
    EXPECT_TRUE(secure->findChild<QLabel*>(QStringLiteral("serviceLink"))
                    ->text()
                    .contains("https://www.example.net/"));
    EXPECT_EQ(secure->findChild<QLabel*>(QStringLiteral("serviceFile"))->text().toStdString(),
              m_program.file("gestori/servizio.ini"));
    ASSERT_NE(secure->credentials(), nullptr) << "its key is the password";
    EXPECT_EQ(plain->credentials(), nullptr) << "it names no login";

    page().routeBox()->setCurrentIndex(1);
    ASSERT_NE(plain->warningLabel(), nullptr);
    EXPECT_TRUE(plain->warningLabel()->isVisible());
    EXPECT_TRUE(plain->warningLabel()->text().contains(QStringLiteral("in chiaro")));
    EXPECT_TRUE(plain->addressLabel()->styleSheet().contains(QStringLiteral("#c00000")));
    EXPECT_GE(plain->warningLabel()->width(), plain->warningLabel()->minimumSizeHint().width());
}

TEST_F(WebServiceOptionsTest, TheKeyOfAServiceIsKeptSealedInItsOwnSection)
{
    open();
    EXPECT_FALSE(settings(0)->credentials()->loginField()->isVisible()) << "a key has no user name";
    QTest::keyClicks(settings(0)->credentials()->passwordField(), QStringLiteral("chiave-segreta"));
    ASSERT_TRUE(m_dialog->ApplyRouteSettings());
    std::string login, password;
    ASSERT_TRUE(Credentials(m_data.path()).LoadCredentials("Servizio sicuro", login, password));
    EXPECT_EQ(password, "chiave-segreta");
    EXPECT_EQ(test::readAll(m_data.file("passwd.ini")).find("chiave-segreta"), std::string::npos);
}

TEST_F(WebServiceOptionsTest, ProvaMakesTheSecureConnectionAndNamesACertificatesProblem)
{
    open();
    EXPECT_EQ(prova(), QString::fromUtf8("Il canale è pronto."));
    startServer(TestCertificates::Kind::Expired);
    EXPECT_EQ(prova(), QString::fromUtf8("Il certificato del servizio è scaduto."));
    EXPECT_TRUE(m_sim.messages().empty()) << "a check sends no message";
}

TEST_F(WebServiceOptionsTest, Screenshots)
{
    OptionsDialog& dialog = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    test::saveScreenshot(&dialog, QStringLiteral("options_web_service"));
    page().routeBox()->setCurrentIndex(1);
    test::saveScreenshot(&dialog, QStringLiteral("options_web_service_insecure"));
}

} // namespace
} // namespace quillon
