#pragma once

#include "shell/GatewayLogin.h"

#include <functional>
#include <string>

class QWidget;

namespace quillon {

class SmsRecord;

// Fills the record's login and password: from the stored login when there is one, otherwise by asking
// with the login dialog. False when the user did not answer with OK; the record is then unchanged.
bool EnsureLogin(SmsRecord& record, QWidget* parent, const std::string& dataFolder);

// The "Login e Password" command: edits, keeps or forgets the stored gateway login.
void EditStoredLogin(QWidget* parent, const std::string& dataFolder, bool savePasswordOption);

// How the two flows run the login dialog: modally, unless a test installs its own runner.
using LoginDialogRunner =
    std::function<LoginDialogResult(QWidget* parent, const LoginDialogRequest& request)>;
// Installs a runner; an empty one restores the modal dialog. Returns the previous runner.
LoginDialogRunner SetLoginDialogRunner(LoginDialogRunner runner);

} // namespace quillon
