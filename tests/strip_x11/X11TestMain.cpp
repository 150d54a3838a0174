// The main of the desktop tests: an X server and window manager of their own, then one QApplication on
// Qt's xcb platform over it.
#include "X11TestMain.h"
#include "RunAllTests.h"
#include "X11Session.h"
#include "widgets/EditableComboAccessible.h"
#include "widgets/ItalianInterface.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <memory>

namespace {
std::string g_display;
std::string g_skipReason;
} // namespace

const std::string& quillon::test::x11Display()
{
    return g_display;
}

const std::string& quillon::test::x11SkipReason()
{
    return g_skipReason;
}

int main(int argc, char** argv)
{
    std::unique_ptr<quillon::test::X11Session> session;
    if (!quillon::test::X11Session::Available()) {
        g_skipReason = "Xvfb or openbox is not installed: no desktop to dock at";
    } else {
        session = std::make_unique<quillon::test::X11Session>();
        if (session->ok())
            g_display = session->display();
        else
            g_skipReason = "the test desktop did not start: " + session->error();
    }
    // Without a desktop the application still needs a platform; the tests skip.
    qputenv("QT_QPA_PLATFORM", g_display.empty() ? "offscreen" : "xcb");
    if (!g_display.empty())
        qputenv("DISPLAY", g_display.c_str());
    quillon::UseItalianDatesInQtDialogs();
    QApplication app(argc, argv);
    quillon::UseItalianInterface(app);
    quillon::EditableComboAccessible::Install();
    testing::InitGoogleTest(&argc, argv);
    return quillon::test::runAllTests();
}
