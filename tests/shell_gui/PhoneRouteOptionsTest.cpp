#include "shell/options/DeliveryOptionsPage.h"
#include "shell/options/OptionsDialog.h"
#include "shell/options/PhoneRouteSettingsWidget.h"

#include "FakeKdeConnect.h"
#include "PrivateBus.h"
#include "ScriptedMessageBox.h"
#include "TempDir.h"
#include "WidgetTest.h"
#include "delivery/RouteRegistry.h"
#include "delivery/kdeconnect/KdeConnectRoute.h"
#include "delivery/mm/ModemManagerRoute.h"
#include "delivery/mm/ModemManagerSettings.h"
#include "phonebook/PhoneBook.h"
#include "settings/Options.h"
#include "widgets/UiText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace quillon {
namespace {

// The page "Invio" for the routes through a phone (KDE Connect, on a private bus with a fake daemon)
// and through ModemManager (none on the bus here: the stored modem and "the first" are offered).
class PhoneRouteOptionsTest : public ::testing::Test
{
protected:
    OptionsDialog& open()
    {
        m_options.SetFilePath(m_data.file("options.ini"));
        m_dialog =
            std::make_unique<OptionsDialog>(OptionsForm::From(m_options), m_program.path(), m_book,
                                            m_options.defaultMessage.recipient, m_routes, m_data.path());
        m_dialog->show();
        m_dialog->tabs()->setCurrentIndex(OptionsDialog::kDeliveryPage);
        return *m_dialog;
    }
    PhoneRouteSettingsWidget* settings(int index) const
    {
        auto& page = *static_cast<DeliveryOptionsPage*>(m_dialog->page(OptionsDialog::kDeliveryPage));
        return dynamic_cast<PhoneRouteSettingsWidget*>(page.settingsOf(index));
    }

    test::ScriptedMessageBox m_boxes;
    test::TempDir m_program;
    test::TempDir m_data;
    RouteRegistry m_routes;
    PhoneBook m_book;
    Options m_options;
    std::unique_ptr<OptionsDialog> m_dialog;
};

TEST_F(PhoneRouteOptionsTest, ThePhoneIsChosenFromThoseTheDaemonListsAndKept)
{
    test::PrivateBus bus;
    if (!bus.ok())
        GTEST_SKIP() << "no private D-Bus: " << bus.error();
    FakeKdeConnect::Options phone;
    phone.deviceId = "a1b2c3d4";
    phone.deviceName = "Telefono di Anna";
    FakeKdeConnect daemon(bus.address(), phone);
    ASSERT_TRUE(daemon.ok());
    m_routes.Add(std::make_unique<KdeConnectRoute>(m_data.path(), bus.connect()));
    m_routes.Add(std::make_unique<ModemManagerRoute>(m_data.path()));
    open();
    PhoneRouteSettingsWidget* kde = settings(0);
    ASSERT_NE(kde, nullptr);
    ASSERT_EQ(kde->choiceBox()->count(), 2); // "the first available" and the phone
    EXPECT_EQ(kde->choiceBox()->itemText(1), QString::fromUtf8("Telefono di Anna"));
    kde->choiceBox()->setCurrentIndex(1);
    ASSERT_TRUE(m_dialog->ApplyRouteSettings());
    const KdeConnectSettings stored =
        KdeConnectSettings::Load(m_data.file("options.ini"), KdeConnectRoute::kName);
    EXPECT_EQ(stored.deviceId, "a1b2c3d4");
    EXPECT_EQ(stored.deviceName, "Telefono di Anna");
    test::saveScreenshot(m_dialog.get(), QStringLiteral("options_kdeconnect"));

    // ModemManager: validity and reports kept in its section.
    PhoneRouteSettingsWidget* mm = settings(1);
    ASSERT_NE(mm, nullptr);
    m_dialog->findChild<QComboBox*>(ui::controlName(DeliveryOptionsPage::kRouteBox))->setCurrentIndex(1);
    mm->findChild<QSpinBox*>(QStringLiteral("c%1").arg(PhoneRouteSettingsWidget::kValidityBox))->setValue(7);
    mm->findChild<QCheckBox*>(QStringLiteral("c%1").arg(PhoneRouteSettingsWidget::kReportsBox))
        ->setChecked(true);
    ASSERT_TRUE(m_dialog->ApplyRouteSettings());
    const ModemManagerSettings modem =
        ModemManagerSettings::Load(m_data.file("options.ini"), ModemManagerRoute::kName);
    EXPECT_EQ(modem.validityDays, 7);
    EXPECT_TRUE(modem.deliveryReports);
    test::saveScreenshot(m_dialog.get(), QStringLiteral("options_modemmanager"));
}

} // namespace
} // namespace quillon
