#pragma once

#include "shell/GatewayLogin.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace quillon {

// The gateway login dialog: login, password and "Ricorda questa password", ended by OK, "Elimina"
// (result 116) or "Annulla".
class LoginDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDeleteResult = 116;
    static constexpr int kLoginId = 1062;
    static constexpr int kPasswordId = 1063;
    static constexpr int kRememberId = 1116;
    static constexpr int kDeleteId = 1009;
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;

    explicit LoginDialog(QWidget* parent = nullptr);

    void setRequest(const LoginDialogRequest& request);
    // What the dialog holds now and how it ended (Cancel while it is still open).
    LoginDialogResult loginResult() const;

private:
    QLineEdit* m_login;
    QLineEdit* m_password;
    QCheckBox* m_remember;
};

} // namespace quillon
