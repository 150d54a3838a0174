#include "shell/AboutBox.h"
#include "shell/MainWindow.h"

#include "GatewaySim.h"
#include "ScriptedMessageBox.h"
#include "TempDir.h"
#include "TestInstallation.h"

#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

#include <string>

using namespace quillon;

namespace {

// What a program prints for --version.
std::string versionOutput(const char* program)
{
    QProcess process;
    process.start(QString::fromLocal8Bit(program), {QStringLiteral("--version")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return "(" + std::string(program) + " did not answer)";
    return process.readAllStandardOutput().toStdString();
}

// One version everywhere: the one the main window's title shows is the one every program, the
// converter included, names for --version, and the one the about box shows.
TEST(ProgramVersionTest, EveryProgramAndTheAboutBoxGiveTheTitlesVersion)
{
    GatewaySim sim;
    ASSERT_TRUE(sim.start());
    test::TempDir program;
    test::TempDir data;
    test::writeInstallation(program, sim);
    test::writeAll(data.file("options.ini"), test::kQuietOptions);
    test::ScriptedMessageBox boxes;
    MainWindow window(test::startIn(program, data));
    ASSERT_TRUE(window.Initialize());

    const std::string title = window.windowTitle().toStdString();
    const std::string name = "MarrowbyQuillon ";
    ASSERT_TRUE(title.starts_with(name)) << title;
    const std::string version = title.substr(name.size());
    ASSERT_FALSE(version.empty());

    EXPECT_EQ(versionOutput(QUILLON_PROGRAM), "quillon " + version + "\n");
    EXPECT_EQ(versionOutput(QUILLON_SEND_PROGRAM), "quillon-send " + version + "\n");
    // The converter's window keeps its own version: --version names both.
    EXPECT_EQ(versionOutput(QUILLPORT_PROGRAM), "quillport " + version + " (Quillon Importer ver 0.7)\n");

    EXPECT_NE(
        AboutBox::markupText("http://a/", "http://b/", 0).find("> Marrowby Quillon ver " + version + "<"),
        std::string::npos);
}

} // namespace
