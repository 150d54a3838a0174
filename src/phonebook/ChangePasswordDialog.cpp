#include "phonebook/ChangePasswordDialog.h"

#include "common/MessageBox.h"
#include "phonebook/PhoneBookTexts.h"
#include "widgets/UiText.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace quillon {

namespace {

ChangePasswordDialog::Runner& runner()
{
    static ChangePasswordDialog::Runner r;
    return r;
}

QLineEdit* passwordField(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    edit->setMinimumWidth(200);
    return edit;
}

} // namespace

ChangePasswordDialog::ChangePasswordDialog(std::string currentPassword, QWidget* parent)
    : QDialog(parent), m_current(std::move(currentPassword)), m_old(passwordField(this, "oldPasswordEdit")),
      m_new(passwordField(this, "newPasswordEdit")), m_confirm(passwordField(this, "confirmPasswordEdit"))
{
    setObjectName(QStringLiteral("d%1").arg(kDialogId));
    setWindowTitle(QStringLiteral("Modifica la password"));
    // Without a password there is nothing to confirm.
    m_old->setEnabled(!m_current.empty());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    ui::setControlId(buttons->button(QDialogButtonBox::Ok), kOkButton);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annulla"));
    ui::setControlId(buttons->button(QDialogButtonBox::Cancel), kCancelButton);
    connect(buttons, &QDialogButtonBox::accepted, this, &ChangePasswordDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ChangePasswordDialog::reject);

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Vecchia password"), m_old);
    form->addRow(QStringLiteral("Nuova password"), m_new);
    form->addRow(QStringLiteral("Ridigita la nuova password"), m_confirm);
    form->addRow(buttons);
    setFixedSize(sizeHint());
    (m_old->isEnabled() ? m_old : m_new)->setFocus();
}

std::string ChangePasswordDialog::newPassword() const
{
    return ui::fromQt(m_new->text());
}

void ChangePasswordDialog::accept()
{
    using namespace PhoneBookTexts;
    if (ui::fromQt(m_old->text()) != m_current)
        return refuse(kOldPasswordMismatch, m_old);
    if (m_new->text() != m_confirm->text())
        return refuse(kNewPasswordsDiffer, m_confirm);
    if (m_new->text().isEmpty())
        return refuse(kEmptyPassword, m_new);
    QDialog::accept();
}

void ChangePasswordDialog::refuse(int textId, QLineEdit* field)
{
    MessageBox::ask(textId, kTitleAttenzione, MessageBox::Icon::Warning, MessageBox::Buttons::Ok);
    if (field->isEnabled()) {
        field->setFocus();
        field->selectAll();
    }
}

ChangePasswordDialog::Runner ChangePasswordDialog::SetRunner(Runner r)
{
    Runner previous = std::move(runner());
    runner() = std::move(r);
    return previous;
}

std::optional<std::string> ChangePasswordDialog::Ask(QWidget* parent, const std::string& currentPassword)
{
    if (runner())
        return runner()(parent, currentPassword);
    ChangePasswordDialog dialog(currentPassword, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.newPassword();
}

} // namespace quillon
