#pragma once

#include <functional>

class QWidget;

namespace quillon {

class MainWindowModel;

// "Configura" -> "Opzioni": the options dialog over the current options. On OK the route settings and
// the options are saved (a failure says so), then applied(recipientChanged) makes them take effect
// while the dialog still counts as open; recipientChanged: the default recipient is another contact
// now. Nothing happens while the dialog is open already.
void RunOptionsDialog(MainWindowModel& model, QWidget* parent,
                      const std::function<void(bool recipientChanged)>& applied);

} // namespace quillon
