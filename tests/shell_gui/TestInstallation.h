#pragma once

#include "GatewaySim.h"
#include "TempDir.h"
#include "compose/ComposePage.h"
#include "compose/MessageTextEdit.h"
#include "queue/QueuePage.h"
#include "queue/SendWorker.h"
#include "shell/MainWindow.h"
#include "widgets/CommandIds.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include <string>

namespace quillon::test {

// The options of a user who sends only when asked: no timer, no news check, no sounds, a direct
// connection; the sender is set so that copies to the sender can be queued.
inline constexpr const char* kQuietOptions = "[General]\nUseTimer=0\nSendJustConnected=0\nPlayMode=0\n"
                                             "CheckForNewVersion=0\n[Connection]\nUseDefault=0\nUseProxy=0\n"
                                             "[Defaults]\nmittente_nome=\"Mario\"\nmittente_intpref=39\n"
                                             "mittente_oppref=333\nmittente_numero=7654321\n";

// A program folder whose gateway and web site are the simulator on this machine.
inline void writeInstallation(const TempDir& program, const GatewaySim& sim)
{
    const std::string port = std::to_string(sim.port());
    writeAll(program.file("installation.ini"), "[Installation]\nGatewayHost=127.0.0.1\nGatewayPort=" + port +
                                                   "\nWebSiteHost=127.0.0.1\nWebSitePort=" + port + "\n");
}

inline MainWindowStart startIn(const TempDir& program, const TempDir& data)
{
    MainWindowStart start;
    start.programFolder = program.path();
    start.dataFolder = data.path();
    return start;
}

// A main window shown over the simulator with the quiet options; a sending run still going is waited
// for before the window goes.
class QuietMainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.start());
        writeInstallation(m_program, m_sim);
        writeAll(m_data.file("options.ini"), kQuietOptions);
        m_window = std::make_unique<MainWindow>(startIn(m_program, m_data));
        ASSERT_TRUE(m_window->Initialize());
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void TearDown() override
    {
        if (m_window && m_window->queuePage())
            m_window->queuePage()->worker().Wait();
        m_window.reset();
    }

    GatewaySim m_sim;
    TempDir m_program;
    TempDir m_data;
    std::unique_ptr<MainWindow> m_window;
};

// Written on the compose page to the temporary recipient Franco, +39 320 5550001, and queued with F2.
inline bool queueToFranco(MainWindow& window, const QString& text)
{
    ComposePage* compose = window.composePage();
    compose->findChild<QCheckBox*>(QStringLiteral("c%1").arg(ComposePage::kTemporaryOn))->setChecked(true);
    const auto field = [&](int id) { return compose->findChild<QLineEdit*>(QStringLiteral("c%1").arg(id)); };
    field(ComposePage::kTemporaryName)->setText(QStringLiteral("Franco"));
    field(ComposePage::kTemporaryIntpref)->setText(QStringLiteral("39"));
    field(ComposePage::kTemporaryOppref)->setText(QStringLiteral("320"));
    field(ComposePage::kTemporaryNumero)->setText(QStringLiteral("5550001"));
    compose->textEdit()->insertPlainText(text);
    return window.RouteCommand(CommandId::kQueueMessage);
}

} // namespace quillon::test
