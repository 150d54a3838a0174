#pragma once

#include "delivery/web/GatewayRoute.h"

#include <string>

namespace quillon {

class SmsRecord;

// What the login dialog opens with.
struct LoginDialogRequest
{
    std::string title;
    std::string login;
    std::string password;
    bool remember = true;
};

// How the login dialog ended and what it held then.
struct LoginDialogResult
{
    enum class Button { Ok, Delete, Cancel };
    Button button = Button::Cancel;
    std::string login;
    std::string password;
    bool remember = true;
};

// The rules of the gateway login over the stored logins of one data folder. The dialog itself is run
// by the caller; these functions decide what it opens with and what its answer changes.
class GatewayLogin
{
public:
    // The gateway's logins are stored in its route's section.
    static constexpr const char* kProvider = GatewayRoute::kName;

    explicit GatewayLogin(std::string dataFolder);

    // Editing the stored login: its values (empty when nothing valid is stored), "Ricorda" = the
    // "SavePassword" option.
    LoginDialogRequest EditRequest(bool savePasswordOption) const;
    // OK with "Ricorda" keeps the typed login; OK without it, or "Elimina", forgets it; "Annulla" does
    // nothing.
    void ApplyEdit(const LoginDialogResult& result);

    // True, with the record's login and password filled, when a usable login is stored for the record's
    // route.
    bool LoadInto(SmsRecord& record) const;
    // The fresh dialog asked when nothing is stored.
    LoginDialogRequest EnsureRequest(const SmsRecord& record) const;
    // True only for OK: the record takes the typed login, which is then kept or forgotten (in the
    // record's route's section) as "Ricorda" says. Any other answer changes nothing.
    bool ApplyEnsure(SmsRecord& record, const LoginDialogResult& result);

private:
    static std::string routeOf(const SmsRecord& record);

    std::string m_dataFolder;
};

} // namespace quillon
