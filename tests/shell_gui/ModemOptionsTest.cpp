#include "shell/PinDialog.h"
#include "shell/options/DeliveryOptionsPage.h"
#include "shell/options/ModemSettingsWidget.h"
#include "shell/options/OptionsDialog.h"

#include "FakePhone.h"
#include "PhoneTerminal.h"
#include "ScriptedMessageBox.h"
#include "TempDir.h"
#include "WidgetTest.h"
#include "delivery/RouteRegistry.h"
#include "delivery/modem/ModemRoute.h"
#include "phonebook/PhoneBook.h"
#include "settings/Options.h"
#include "widgets/UiText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace quillon {
namespace {

class ModemOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_options.SetFilePath(m_data.file("options.ini"));
        ASSERT_TRUE(m_options.SaveAll());
        auto route = std::make_unique<ModemRoute>(m_data.path());
        m_route = route.get();
        m_routes.Add(std::move(route));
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
    ModemSettingsWidget& settings() const
    {
        return *dynamic_cast<ModemSettingsWidget*>(page().settingsOf(0));
    }
    template <typename T> T* control(int id) const
    {
        return settings().findChild<T*>(QStringLiteral("c%1").arg(id));
    }

    test::ScriptedMessageBox m_boxes;
    test::TempDir m_program;
    test::TempDir m_data;
    RouteRegistry m_routes;
    ModemRoute* m_route = nullptr;
    PhoneBook m_book;
    Options m_options;
    std::unique_ptr<OptionsDialog> m_dialog;
};

// The device and the rest go to the route's section of options.ini, come back, and a second OK without
// changes writes nothing.
TEST_F(ModemOptionsTest, TheChosenDeviceAndSettingsAreKeptInOptionsIni)
{
    open();
    control<QComboBox>(ModemSettingsWidget::kDeviceBox)->setCurrentText(QStringLiteral("/dev/ttyUSB3"));
    control<QComboBox>(ModemSettingsWidget::kSpeedBox)->setCurrentText(QStringLiteral("57600"));
    control<QSpinBox>(ModemSettingsWidget::kValidityBox)->setValue(2);
    control<QCheckBox>(ModemSettingsWidget::kReportsBox)->setChecked(true);
    QTest::keyClicks(control<QLineEdit>(ModemSettingsWidget::kServiceCentreField), QStringLiteral("+39x349"));
    ASSERT_TRUE(m_dialog->ApplyRouteSettings());
    const ModemSettings stored = ModemSettings::Load(m_data.file("options.ini"), ModemRoute::kName);
    EXPECT_EQ(stored.device, "/dev/ttyUSB3");
    EXPECT_EQ(stored.baud, 57600);
    EXPECT_EQ(stored.validityDays, 2);
    EXPECT_TRUE(stored.deliveryReports);
    EXPECT_EQ(stored.serviceCentre, "+39349") << "only digits are typed";
    m_dialog.reset();

    open();
    EXPECT_EQ(control<QComboBox>(ModemSettingsWidget::kDeviceBox)->currentText(),
              QStringLiteral("/dev/ttyUSB3"));
    std::filesystem::remove(m_data.file("options.ini"));
    ASSERT_TRUE(m_dialog->ApplyRouteSettings());
    EXPECT_FALSE(std::filesystem::exists(m_data.file("options.ini"))) << "nothing changed, nothing written";
}

// "Prova" on a modem: its make, model, SIM, network and signal on the page, nothing sent.
TEST_F(ModemOptionsTest, ProvaShowsTheModemAsItStands)
{
    FakePhone phone;
    std::string error;
    ASSERT_TRUE(phone.LoadScript("manufacturer=Quectel\nmodel=EC25\noperator=TIM\nsignal=20,0\n", error))
        << error;
    PhoneTerminal terminal(std::move(phone));
    ASSERT_TRUE(terminal.Open(error)) << error;
    terminal.Start();
    ModemSettings s;
    s.device = terminal.Device();
    ASSERT_TRUE(s.Save(m_data.file("options.ini"), ModemRoute::kName));
    m_route->SetManagedCheck([](const std::string&) { return false; });
    open();
    m_dialog->findChild<QPushButton*>(ui::controlName(DeliveryOptionsPage::kCheckButton))->click();
    ASSERT_TRUE(test::waitUntil([&] { return !page().CheckRunning(); }, 15000));
    const QString shown = page().checkResult()->text();
    EXPECT_TRUE(shown.startsWith(QString::fromUtf8("Il canale è pronto."))) << shown.toStdString();
    for (const char* part : {"Quectel", "EC25", "TIM", "Segnale: |||"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(part))) << part << " in " << shown.toStdString();
    EXPECT_TRUE(terminal.Messages().empty());
    test::saveScreenshot(m_dialog.get(), QStringLiteral("options_modem"));
}

TEST(PinDialogTest, AsksFourToEightDigitsAndWarnsAfterARefusal)
{
    PinDialog dialog("Modem GSM", true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.warning()->isVisible());
    EXPECT_EQ(dialog.pinField()->echoMode(), QLineEdit::Password);
    auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QTest::keyClicks(dialog.pinField(), QStringLiteral("12a"));
    EXPECT_EQ(dialog.pinField()->text(), QStringLiteral("12"));
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(dialog.pinField(), QStringLiteral("34"));
    EXPECT_TRUE(ok->isEnabled());
    dialog.rememberBox()->setChecked(true);
    EXPECT_EQ(dialog.answer().pin, "1234");
    EXPECT_TRUE(dialog.answer().remember);
    test::saveScreenshot(&dialog, QStringLiteral("pin_dialog"));
    PinDialog first("Modem GSM", false);
    first.show();
    EXPECT_FALSE(first.warning()->isVisible());
}

} // namespace
} // namespace quillon
