// A screen reader or a switch device changes a control through the accessibility interface, with no
// mouse event: every control that governs others must have the same effect as a click.
#include "shell/MainWindow.h"

#include "GatewaySim.h"
#include "TempDir.h"
#include "TestInstallation.h"
#include "WidgetTest.h"
#include "compose/ComposePage.h"
#include "contact/Contact.h"
#include "phonebook/ContactDialog.h"
#include "phonebook/SearchContactsDialog.h"
#include "queue/QueuePage.h"
#include "queue/SendWorker.h"
#include "settings/Options.h"
#include "shell/MainWindowModel.h"
#include "shell/options/ConnectionModeOptionsPage.h"
#include "shell/options/ConnectionOptionsPage.h"
#include "shell/options/DeliveryOptionsPage.h"
#include "shell/options/OptionsDialog.h"
#include "shell/options/OptionsForm.h"
#include "shell/options/OptionsPage.h"
#include "shell/options/StripOptionsPage.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <utility>
#include <vector>

using namespace quillon;
using quillon::test::control;
using quillon::test::TempDir;
using quillon::test::writeAll;

namespace {

// What an assistive tool does to a check box or a radio button: its accessible "toggle" action.
void toggleAccessibly(QWidget* button)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr);
    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()))
        << actions->actionNames().join(',').toStdString();
    actions->doAction(QAccessibleActionInterface::toggleAction());
}

// A control that governs others, and whether each of them is enabled after the control changed.
struct Rule
{
    const char* what;
    int governing;
    std::vector<std::pair<int, bool>> enabledAfter;
};

void expectRulesFollow(QWidget& window, const std::vector<Rule>& rules)
{
    for (const Rule& rule : rules) {
        SCOPED_TRACE(rule.what);
        auto* button = control<QAbstractButton>(window, rule.governing);
        const bool before = button->isChecked();
        toggleAccessibly(button);
        ASSERT_NE(button->isChecked(), before) << "the toggle did not change the control";
        for (const auto& [id, enabled] : rule.enabledAfter)
            EXPECT_EQ(control<QWidget>(window, id)->isEnabled(), enabled) << "control " << id;
    }
}

class AssistiveChangesTest : public test::QuietMainWindowTest
{
protected:
    std::unique_ptr<OptionsDialog> openOptions()
    {
        MainWindowModel& m = m_window->model();
        auto dialog =
            std::make_unique<OptionsDialog>(OptionsForm::From(m.options()), m.ProgramFolder(), m.phoneBook(),
                                            Contact(), m.routes(), m.DataFolder(), m_window.get());
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }
};

} // namespace

// The quiet options: the program's own direct connection, no debug lines, sending when asked.
TEST_F(AssistiveChangesTest, OptionsPagesFollowToggledControls)
{
    auto dialog = openOptions();
    using Mode = ConnectionModeOptionsPage;
    expectRulesFollow(
        *dialog->page(OptionsDialog::kConnectionModePage),
        {
            {"the system's connection",
             Mode::kUseDefaultBox,
             {{Mode::kDirectRadio, false}, {Mode::kProxyRadio, false}, {Mode::kProxyAddressField, false}}},
            {"the program's own again",
             Mode::kUseDefaultBox,
             {{Mode::kDirectRadio, true}, {Mode::kProxyRadio, true}, {Mode::kProxyAddressField, false}}},
            {"through a proxy",
             Mode::kProxyRadio,
             {{Mode::kProxyAddressField, true}, {Mode::kProxyPortField, true}}},
            {"direct again",
             Mode::kDirectRadio,
             {{Mode::kProxyAddressField, false}, {Mode::kProxyPortField, false}}},
        });
    using Connection = ConnectionOptionsPage;
    expectRulesFollow(*dialog->page(OptionsDialog::kConnectionPage),
                      {
                          {"send only when connected",
                           Connection::kSendJustConnectedBox,
                           {{Connection::kUseTimerBox, false}}},
                          {"debug lines", Connection::kDebugBox, {{Connection::kDetailedDebugBox, true}}},
                      });
    // Debug lines switched off take the detailed ones with them.
    OptionsPage& connection = *dialog->page(OptionsDialog::kConnectionPage);
    toggleAccessibly(control<QCheckBox>(connection, Connection::kDetailedDebugBox));
    toggleAccessibly(control<QCheckBox>(connection, Connection::kDebugBox));
    EXPECT_FALSE(control<QCheckBox>(connection, Connection::kDetailedDebugBox)->isChecked());
    EXPECT_FALSE(control<QCheckBox>(connection, Connection::kDetailedDebugBox)->isEnabled());

    // The strip's edge is the radio the tool chose.
    OptionsPage& strip = *dialog->page(OptionsDialog::kStripPage);
    for (const auto& [radio, defPos] :
         {std::pair{StripOptionsPage::kBottomRadio, 3}, {StripOptionsPage::kTopRadio, 1}}) {
        toggleAccessibly(control<QAbstractButton>(strip, radio));
        OptionsForm form;
        strip.Store(form);
        EXPECT_EQ(form.defPos, defPos) << radio;
    }

    // A route chosen without the mouse shows its own settings.
    OptionsPage& delivery = *dialog->page(OptionsDialog::kDeliveryPage);
    auto* routes = control<QComboBox>(delivery, DeliveryOptionsPage::kRouteBox);
    auto* settings = delivery.findChild<QStackedWidget*>();
    ASSERT_NE(settings, nullptr);
    ASSERT_GT(routes->count(), 1);
    for (int index : {routes->count() - 1, 0}) {
        routes->setCurrentIndex(index);
        EXPECT_EQ(settings->currentIndex(), index);
    }
}

TEST_F(AssistiveChangesTest, ComposeAndQueuePagesFollowToggledControls)
{
    expectRulesFollow(*m_window->composePage(),
                      {
                          {"a sending time",
                           ComposePage::kSchedule,
                           {{ComposePage::kDate, true}, {ComposePage::kTime, true}}},
                          {"no sending time",
                           ComposePage::kSchedule,
                           {{ComposePage::kDate, false}, {ComposePage::kTime, false}}},
                          {"a recipient outside the phonebook",
                           ComposePage::kTemporaryOn,
                           {{ComposePage::kTemporaryName, true},
                            {ComposePage::kTemporaryNumero, true},
                            {ComposePage::kList, false}}},
                      });
    // Ticked by a tool, the sending time is proposed from now, never one gone by.
    toggleAccessibly(control<QCheckBox>(*m_window->composePage(), ComposePage::kSchedule));
    EXPECT_GT(m_window->composePage()->ScheduledTime(), static_cast<int32_t>(std::time(nullptr)));

    m_window->SetActivePage(MainWindow::kQueuePage);
    expectRulesFollow(
        *m_window->queuePage(),
        {{"send only when connected", QueuePage::kSendJustConnectedBox, {{QueuePage::kUseTimerBox, false}}}});
    EXPECT_TRUE(m_window->options().sendJustConnected) << "the option follows the box";
    Options saved;
    saved.SetFilePath(m_data.file("options.ini"));
    saved.LoadAll();
    EXPECT_TRUE(saved.sendJustConnected) << "and is saved at once";
}

TEST_F(AssistiveChangesTest, ContactAndSearchDialogsFollowChangedControls)
{
    ContactDialog contact(m_window.get());
    contact.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&contact));
    auto* birthDate = contact.findChild<QCheckBox*>(QStringLiteral("birthDateSet"));
    ASSERT_NE(birthDate, nullptr);
    for (bool enabled : {true, false}) {
        toggleAccessibly(birthDate);
        EXPECT_EQ(control<QWidget>(contact, ContactDialog::kDataNascita)->isEnabled(), enabled);
    }

    // The field chosen without the mouse brings its own conditions and its own kind of value.
    SearchContactsDialog search(m_window.get());
    search.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&search));
    auto* field = control<QComboBox>(search, SearchContactsDialog::kFieldList);
    auto* conditions = control<QComboBox>(search, SearchContactsDialog::kConditionList);
    for (int index = field->count() - 1; index >= 0; --index) {
        SCOPED_TRACE(field->itemText(index).toStdString());
        field->setCurrentIndex(index);
        const bool date = index == ContactSearch::DataNascita;
        EXPECT_EQ(control<QWidget>(search, SearchContactsDialog::kDatePicker)->isVisibleTo(&search), date);
        EXPECT_EQ(control<QWidget>(search, SearchContactsDialog::kTextEdit)->isVisibleTo(&search), !date);
        EXPECT_EQ(conditions->count(), ContactSearch::ConditionCount(index));
    }
}
