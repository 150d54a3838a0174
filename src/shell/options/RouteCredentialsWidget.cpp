#include "shell/options/RouteCredentialsWidget.h"

#include "settings/Credentials.h"
#include "widgets/UiText.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quillon {

namespace {

constexpr int kLoginText = 40609;
constexpr int kPasswordText = 40610;
constexpr int kGroupText = 40612;
constexpr int kKeyText = 40695;

} // namespace

RouteCredentialsWidget::RouteCredentialsWidget(std::string routeName, std::string dataFolder, QWidget* parent,
                                               Kind kind)
    : RouteSettingsWidget(parent, false), m_kind(kind), m_routeName(std::move(routeName)),
      m_dataFolder(std::move(dataFolder)), m_login(new QLineEdit), m_password(new QLineEdit)
{
    m_login->setObjectName(QStringLiteral("routeLogin"));
    m_password->setObjectName(QStringLiteral("routePassword"));
    m_password->setEchoMode(QLineEdit::Password);
    Credentials(m_dataFolder).LoadCredentials(m_routeName, m_storedLogin, m_storedPassword);
    m_login->setText(ui::toQt(m_storedLogin));
    m_password->setText(ui::toQt(m_storedPassword));

    auto* group = new QGroupBox(ui::text(kGroupText), this);
    auto* form = new QFormLayout(group);
    auto* loginLabel = new QLabel(ui::text(kLoginText), group);
    auto* passwordLabel = new QLabel(ui::text(kind == Kind::KeyOnly ? kKeyText : kPasswordText), group);
    loginLabel->setBuddy(m_login);
    passwordLabel->setBuddy(m_password);
    if (kind == Kind::KeyOnly) {
        m_login->hide();
        loginLabel->hide();
    } else {
        form->addRow(loginLabel, m_login);
    }
    form->addRow(passwordLabel, m_password);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    layout->addStretch();
}

bool RouteCredentialsWidget::Apply()
{
    const std::string password = ui::fromQt(m_password->text());
    const std::string login = m_kind == Kind::KeyOnly ? (password.empty() ? std::string() : kKeyLogin)
                                                      : ui::fromQt(m_login->text());
    if (login == m_storedLogin && password == m_storedPassword)
        return true;
    Credentials credentials(m_dataFolder);
    const bool ok = login.empty() && password.empty()
                        ? credentials.ForgetCredentials(m_routeName)
                        : credentials.SaveCredentials(m_routeName, login, password);
    if (ok) {
        m_storedLogin = login;
        m_storedPassword = password;
    }
    return ok;
}

} // namespace quillon
