/*
 * Shows the login fields and reports both their contents and the button that ended the dialog. The
 * caller passes a request in with setRequest, runs the dialog, then reads loginResult. The button
 * is not stored separately: it is worked out from the dialog's own result code.
 */
#include "shell/LoginDialog.h"

#include "widgets/UiText.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillon {

LoginDialog::LoginDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Configura login e password"));

    m_login = new QLineEdit(this);
    ui::setControlId(m_login, kLoginId);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    ui::setControlId(m_password, kPasswordId);
    m_remember = new QCheckBox(QStringLiteral("Ricorda questa password"), this);
    m_remember->setChecked(true);
    ui::setControlId(m_remember, kRememberId);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    ui::setControlId(ok, kOkId);
    auto* remove = new QPushButton(QStringLiteral("Elimina"), this);
    // Buttons in a dialog are auto-default unless told otherwise; without this, Enter with the
    // focus here would delete the login instead of pressing OK.
    remove->setAutoDefault(false);
    ui::setControlId(remove, kDeleteId);
    auto* cancel = new QPushButton(QStringLiteral("Annulla"), this);
    cancel->setAutoDefault(false);
    ui::setControlId(cancel, kCancelId);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // A code of its own, 116, keeps this ending apart from Accepted (1) and Rejected (0).
    connect(remove, &QPushButton::clicked, this, [this] { done(kDeleteResult); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* fields = new QFormLayout;
    auto* loginLabel = new QLabel(QStringLiteral("&Login"), this);
    loginLabel->setBuddy(m_login);
    auto* passwordLabel = new QLabel(QStringLiteral("&Password"), this);
    passwordLabel->setBuddy(m_password);
    fields->addRow(loginLabel, m_login);
    fields->addRow(passwordLabel, m_password);
    fields->addRow(QString(), m_remember);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(remove);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    setMinimumWidth(320);
    m_login->setFocus();
}

void LoginDialog::setRequest(const LoginDialogRequest& request)
{
    // An empty title keeps the one set by the constructor.
    if (!request.title.empty()) {
        setWindowTitle(ui::toQt(request.title));
        ui::widenForTitle(this);
    }
    m_login->setText(ui::toQt(request.login));
    m_password->setText(ui::toQt(request.password));
    m_remember->setChecked(request.remember);
}

LoginDialogResult LoginDialog::loginResult() const
{
    LoginDialogResult out;
    // Any other code, such as the 0 left by Annulla, Esc or closing the window, keeps the default
    // button, Cancel.
    if (result() == QDialog::Accepted)
        out.button = LoginDialogResult::Button::Ok;
    else if (result() == kDeleteResult)
        out.button = LoginDialogResult::Button::Delete;
    // The fields are filled in after a cancel too, so a caller must look at the button before
    // using them.
    out.login = ui::fromQt(m_login->text());
    out.password = ui::fromQt(m_password->text());
    out.remember = m_remember->isChecked();
    return out;
}

} // namespace quillon
