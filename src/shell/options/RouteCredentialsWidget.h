#pragma once

#include "shell/options/RouteSettingsWidget.h"

#include <string>

class QLineEdit;

namespace quillon {

// The login of a route that needs one, kept sealed in passwd.ini in the route's own section as the
// gateway's login always was.
class RouteCredentialsWidget : public RouteSettingsWidget
{
    Q_OBJECT
public:
    // A key alone (a service that sends no user name) is kept as the password of a fixed login: a stored
    // login always has a name.
    static constexpr const char* kKeyLogin = "chiave";
    enum class Kind { LoginAndPassword, KeyOnly };

    RouteCredentialsWidget(std::string routeName, std::string dataFolder, QWidget* parent = nullptr,
                           Kind kind = Kind::LoginAndPassword);

    // Saves the login when it changed; both fields emptied forget it.
    bool Apply() override;

    QLineEdit* loginField() const { return m_login; }
    QLineEdit* passwordField() const { return m_password; }

private:
    Kind m_kind;
    std::string m_routeName;
    std::string m_dataFolder;
    std::string m_storedLogin;
    std::string m_storedPassword;
    QLineEdit* m_login;
    QLineEdit* m_password;
};

} // namespace quillon
