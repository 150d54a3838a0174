#pragma once

#include <QString>
#include <string>

class QWidget;

namespace quillon::ui {

// The model speaks Windows-1252; widgets speak QString. Every widget boundary converts here.
QString toQt(const std::string& cp1252);
std::string fromQt(const QString& text);

// A string-table entry as a QString.
QString text(int id);

// Gives a control its id: objectName "c<id>" (tests find it so) and, when the string table has an
// entry of that number, the entry as its tooltip.
void setControlId(QWidget* widget, int id);
QString controlName(int id);
// Makes a window at least wide enough for the window manager to show its whole title (in a bold
// title-bar font, beside the icon and the title bar's buttons).
void widenForTitle(QWidget* window);

} // namespace quillon::ui
