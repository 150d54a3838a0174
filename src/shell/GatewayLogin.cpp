#include "shell/GatewayLogin.h"

#include "common/StringTable.h"
#include "message/SmsRecord.h"
#include "settings/Credentials.h"

namespace quillon {

namespace {

constexpr int kTitlePrefix = 32799; // "Imposta Login e Password di "

} // namespace

GatewayLogin::GatewayLogin(std::string dataFolder) : m_dataFolder(std::move(dataFolder)) {}

LoginDialogRequest GatewayLogin::EditRequest(bool savePasswordOption) const
{
    LoginDialogRequest request;
    // The return value is not needed, since a dialog with blank fields is a valid start for an
    // edit.
    Credentials(m_dataFolder).LoadCredentials(kProvider, request.login, request.password);
    request.title = StringTable::text(kTitlePrefix) + kProvider;
    request.remember = savePasswordOption;
    return request;
}

void GatewayLogin::ApplyEdit(const LoginDialogResult& result)
{
    Credentials credentials(m_dataFolder);
    switch (result.button) {
    case LoginDialogResult::Button::Ok:
        if (result.remember)
            credentials.SaveCredentials(kProvider, result.login, result.password);
        else
            credentials.ForgetCredentials(kProvider);
        break;
    case LoginDialogResult::Button::Delete:
        credentials.ForgetCredentials(kProvider);
        break;
    case LoginDialogResult::Button::Cancel:
        break;
    }
}

bool GatewayLogin::LoadInto(SmsRecord& record) const
{
    std::string login;
    std::string password;
    // A message's login is its route's: the one the record names.
    if (!Credentials(m_dataFolder).LoadCredentials(routeOf(record), login, password))
        return false;
    if (login.empty() && password.empty())
        return false;
    record.login = std::move(login);
    record.password = std::move(password);
    return true;
}

LoginDialogRequest GatewayLogin::EnsureRequest(const SmsRecord& record) const
{
    LoginDialogRequest request;
    // The title names the record's provider, while the storage calls use kProvider.
    request.title = StringTable::text(kTitlePrefix) + record.provider;
    request.remember = true;
    return request;
}

bool GatewayLogin::ApplyEnsure(SmsRecord& record, const LoginDialogResult& result)
{
    if (result.button != LoginDialogResult::Button::Ok)
        return false;
    record.password = result.password;
    record.login = result.login;
    Credentials credentials(m_dataFolder);
    if (result.remember)
        credentials.SaveCredentials(routeOf(record), result.login, result.password);
    else
        credentials.ForgetCredentials(routeOf(record));
    return true;
}

std::string GatewayLogin::routeOf(const SmsRecord& record)
{
    return record.provider.empty() ? std::string(kProvider) : record.provider;
}

} // namespace quillon
