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
    RouteCredentialsWidget(std::string routeName, std::string dataFolder, QWidget* parent = nullptr);

    // Saves the login when it changed; both fields emptied forget it.
    bool Apply() override;

    QLineEdit* loginField() const { return m_login; }
    QLineEdit* passwordField() const { return m_password; }

private:
    std::string m_routeName;
    std::string m_dataFolder;
    std::string m_storedLogin;
    std::string m_storedPassword;
    QLineEdit* m_login;
    QLineEdit* m_password;
};

} // namespace quillon
