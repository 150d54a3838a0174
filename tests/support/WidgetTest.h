#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace quillon::test {

// Processes events until the predicate holds or the time runs out; returns the predicate's last value.
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 5000);

// Saves a picture of the widget as build/tests/screens/<name>.png (the folder comes from the build).
QString saveScreenshot(QWidget* widget, const QString& name);

} // namespace quillon::test
