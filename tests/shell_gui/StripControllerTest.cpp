#include "shell/StripController.h"

#include "contact/Contact.h"
#include "phonebook/PhoneBook.h"
#include "queue/QueuePage.h"
#include "queue/SmsQueue.h"
#include "settings/Options.h"
#include "shell/LoginFlow.h"
#include "shell/MainWindow.h"
#include "strip/QuickSendStrip.h"
#include "strip/QuickSendTextEdit.h"

#include "GatewaySim.h"
#include "TempDir.h"
#include "TestInstallation.h"
#include "WidgetTest.h"

#include <QComboBox>
#include <gtest/gtest.h>

#include <deque>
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

// With no login stored, a message from the strip asks for one and goes with what was typed; a dialog
// left with "Annulla" queues nothing and leaves the text in the strip.
TEST_F(StripControllerTest, AQuickMessageGoesWithTheLoginAskedForAndARefusalKeepsTheText)
{
    auto window = startWindow();
    Contact c;
    c.nome = "Anna";
    c.oppref = "347";
    c.numero = "5550002";
    window->phoneBook().AddContact(c);
    QuickSendStrip* strip = window->strip();
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->recipients()->count(), 1);
    strip->recipients()->setCurrentIndex(0);

    std::deque<LoginDialogResult> answers{
        {LoginDialogResult::Button::Cancel, "mario", "segreto", false},
        {LoginDialogResult::Button::Ok, "mario", "segreto", false},
    };
    const LoginDialogRunner previous = SetLoginDialogRunner([&](QWidget*, const LoginDialogRequest&) {
        LoginDialogResult next = answers.front();
        answers.pop_front();
        return next;
    });
    SmsQueue& queue = window->queuePage()->queue();
    strip->textEdit()->setPlainText(QStringLiteral("Ciao Anna"));
    strip->Send();
    EXPECT_EQ(queue.Count(SmsQueue::List::Queue), 0u);
    EXPECT_EQ(strip->textEdit()->PlainText(), QStringLiteral("Ciao Anna"));

    strip->Send();
    SetLoginDialogRunner(previous);
    EXPECT_TRUE(answers.empty());
    ASSERT_EQ(queue.Count(SmsQueue::List::Queue), 1u);
    queue.ForEach(SmsQueue::List::Queue, [](SmsQueue::Position, const SmsRecord& record) {
        EXPECT_EQ(record.login, "mario");
        EXPECT_EQ(record.password, "segreto");
        EXPECT_EQ(record.text, "Ciao Anna");
    });
    EXPECT_TRUE(strip->textEdit()->PlainText().isEmpty());
    window->queuePage()->worker().Wait();
}
