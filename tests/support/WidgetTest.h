#pragma once

#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace quillon::test {

// Processes events until the predicate holds or the time runs out; returns the predicate's last value.
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 5000);

// Saves a picture of the widget as build/tests/screens/<name>.png (the folder comes from the build);
// returns its path, or an empty string when it could not be saved.
QString saveScreenshot(QWidget* widget, const QString& name);

// Runs the action with the program's own message boxes in place of the scripted ones: the first box
// that comes is saved as a screenshot under that name and answered with the button. True when one came.
bool screenshotMessageBox(const std::function<void()>& action, const QString& name,
                          QMessageBox::StandardButton answer);

// The control with that id ("c<id>") inside a window; a missing one fails the test.
template <typename W> W* control(QWidget& window, int id)
{
    W* widget = window.findChild<W*>(QStringLiteral("c%1").arg(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
}

} // namespace quillon::test
