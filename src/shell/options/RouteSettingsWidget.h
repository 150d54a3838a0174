#pragma once

#include <QWidget>

namespace quillon {

// One route's own settings on the options page "Invio". This plain one is for a route that has none;
// routes with settings have a widget of their own that derives from it.
class RouteSettingsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RouteSettingsWidget(QWidget* parent = nullptr, bool withNote = true);

    // OK of the dialog: writes what the user changed, and nothing else. False when a file could not be
    // written.
    virtual bool Apply() { return true; }
};

} // namespace quillon
