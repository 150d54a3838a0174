#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace quillon::test {

// Processes events until the predicate holds or the time runs out; returns the predicate's last value.
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 5000);

// Saves a picture of the widget as build/tests/screens/<name>.png (the folder comes from the build).
QString saveScreenshot(QWidget* widget, const QString& name);

// The control with that id ("c<id>") inside a window; a missing one fails the test.
template <typename W> W* control(QWidget& window, int id)
{
    W* widget = window.findChild<W*>(QStringLiteral("c%1").arg(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
}

} // namespace quillon::test
