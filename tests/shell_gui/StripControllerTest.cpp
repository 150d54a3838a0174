#include "shell/StripController.h"

#include "contact/Contact.h"
#include "phonebook/PhoneBook.h"
#include "settings/Options.h"
#include "shell/MainWindow.h"
#include "strip/QuickSendStrip.h"

#include "GatewaySim.h"
#include "TempDir.h"
#include "TestInstallation.h"
#include "WidgetTest.h"

#include <QComboBox>
#include <gtest/gtest.h>

#include <memory>

using namespace quillon;
using test::TempDir;
using test::writeAll;

namespace {

// A main window whose options show the strip.
class StripControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.start());
        test::writeInstallation(m_program, m_sim);
        writeAll(m_data.file("options.ini"), std::string(test::kQuietOptions) + "[DEDEravu]\nShowStrip=1\n");
    }

    std::unique_ptr<MainWindow> startWindow()
    {
        auto window = std::make_unique<MainWindow>(test::startIn(m_program, m_data));
        EXPECT_TRUE(window->Initialize());
        return window;
    }

    GatewaySim m_sim;
    TempDir m_program;
    TempDir m_data;
};

} // namespace

// Taking the strip down, as the end of the program does, is not closing it: "ShowStrip" stays on, the
// phonebook no longer reaches the strip, and the next update or start brings it back.
TEST_F(StripControllerTest, TakingTheStripDownLeavesItOnForTheNextStart)
{
    auto window = startWindow();
    ASSERT_NE(window->strip(), nullptr);
    StripController& control = window->stripController();
    control.TakeDown();
    EXPECT_EQ(window->strip(), nullptr);
    EXPECT_TRUE(window->options().showStrip);
    control.TakeDown();
    EXPECT_EQ(window->strip(), nullptr);

    Contact c;
    c.nome = "Anna";
    c.oppref = "347";
    c.numero = "5550002";
    window->phoneBook().AddContact(c);
    control.Update();
    ASSERT_NE(window->strip(), nullptr);
    EXPECT_EQ(window->strip()->recipients()->count(), 1);

    control.TakeDown();
    window.reset();
    Options saved;
    saved.SetFilePath(m_data.file("options.ini"));
    saved.LoadAll();
    EXPECT_TRUE(saved.showStrip);
    window = startWindow();
    EXPECT_NE(window->strip(), nullptr);
}
