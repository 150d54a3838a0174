/*
 * Joins the login rules to the dialog that asks the user, through a runner that can be replaced
 * for the whole process.
 */
#include "shell/LoginFlow.h"

#include "message/SmsRecord.h"
#include "shell/LoginDialog.h"

namespace quillon {

namespace {

LoginDialogResult runModal(QWidget* parent, const LoginDialogRequest& request)
{
    LoginDialog dialog(parent);
    dialog.setRequest(request);
    // The return code can be dropped, because the dialog keeps it for loginResult.
    dialog.exec();
    return dialog.loginResult();
}

LoginDialogRunner& runner()
{
    static LoginDialogRunner current;
    return current;
}

LoginDialogResult run(QWidget* parent, const LoginDialogRequest& request)
{
    return runner() ? runner()(parent, request) : runModal(parent, request);
}

} // namespace

bool EnsureLogin(SmsRecord& record, QWidget* parent, const std::string& dataFolder)
{
    GatewayLogin login(dataFolder);
    // A stored login is used without showing any dialog.
    if (login.LoadInto(record))
        return true;
    return login.ApplyEnsure(record, run(parent, login.EnsureRequest(record)));
}

void EditStoredLogin(QWidget* parent, const std::string& dataFolder, bool savePasswordOption)
{
    GatewayLogin login(dataFolder);
    login.ApplyEdit(run(parent, login.EditRequest(savePasswordOption)));
}

LoginDialogRunner SetLoginDialogRunner(LoginDialogRunner newRunner)
{
    // Moving leaves the old function in an unspecified state, so the new one must be assigned
    // before anybody calls runner().
    LoginDialogRunner previous = std::move(runner());
    runner() = std::move(newRunner);
    return previous;
}

} // namespace quillon
