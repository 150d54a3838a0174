#include "phonebook/PasswordDialog.h"

#include "common/MessageBox.h"
#include "phonebook/PhoneBookTexts.h"
#include "widgets/UiText.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace quillon {

namespace {

PasswordDialog::Runner& runner()
{
    static PasswordDialog::Runner r;
    return r;
}

} // namespace

PasswordDialog::PasswordDialog(QWidget* parent) : QDialog(parent), m_edit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("d%1").arg(kDialogId));
    setWindowTitle(QStringLiteral("Inserisci la password"));
    m_edit->setObjectName(QStringLiteral("passwordEdit"));
    m_edit->setEchoMode(QLineEdit::Password);
    m_edit->setMinimumWidth(220);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("c1"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annulla"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("c2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &PasswordDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PasswordDialog::reject);

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Password"), m_edit);
    form->addRow(buttons);
    setFixedSize(sizeHint());
}

std::string PasswordDialog::password() const
{
    return ui::fromQt(m_edit->text());
}

void PasswordDialog::accept()
{
    if (m_edit->text().isEmpty()) {
        MessageBox::ask(PhoneBookTexts::kEmptyPassword, kTitleAttenzione, MessageBox::Icon::Warning,
                        MessageBox::Buttons::Ok);
        m_edit->setFocus();
        return;
    }
    QDialog::accept();
}

PasswordDialog::Runner PasswordDialog::SetRunner(Runner r)
{
    Runner previous = std::move(runner());
    runner() = std::move(r);
    return previous;
}

std::optional<std::string> PasswordDialog::Ask(QWidget* parent)
{
    if (runner())
        return runner()(parent);
    PasswordDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.password();
}

} // namespace quillon
