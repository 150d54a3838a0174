/*
 * Asks the user for a phonebook password in a modal dialog, with one masked field to open a file
 * and two to choose a new password. Ask and AskNew first record which file is concerned, then hand
 * over to an installed runner or, without one, run the dialog themselves. The runner and the
 * recorded path are static state shared by both calls, so they outlive each dialog.
 */
#include "phonebook/PasswordDialog.h"

#include "common/MessageBox.h"
#include "phonebook/PhoneBookTexts.h"
#include "widgets/AppIcons.h"
#include "widgets/UiText.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quillon {

namespace {

// Returned by reference so that SetRunner can replace it in place; while it is empty, Ask and
// AskNew show the dialog.
PasswordDialog::Runner& runner()
{
    static PasswordDialog::Runner r;
    return r;
}

QString& lastPath()
{
    static QString path;
    return path;
}

} // namespace

PasswordDialog::PasswordDialog(QWidget* parent, const QString& phoneBookPath, Entry entry)
    : QDialog(parent), m_edit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("d%1").arg(kDialogId));
    setWindowTitle(QStringLiteral("Inserisci la password"));
    setWindowIcon(AppIcons::windowIcon());
    m_edit->setObjectName(QStringLiteral("passwordEdit"));
    m_edit->setEchoMode(QLineEdit::Password);
    m_edit->setMinimumWidth(220);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    ui::setControlId(buttons->button(QDialogButtonBox::Ok), kOkButton);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annulla"));
    ui::setControlId(buttons->button(QDialogButtonBox::Cancel), kCancelButton);
    connect(buttons, &QDialogButtonBox::accepted, this, &PasswordDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PasswordDialog::reject);

    auto* form = new QFormLayout(this);
    if (!phoneBookPath.isEmpty()) {
        // Which file asks: the working phonebook at start-up, or a file being opened.
        auto* which = new QLabel(QStringLiteral("La rubrica \"%1\" è protetta da password.")
                                     .arg(QFileInfo(phoneBookPath).fileName()),
                                 this);
        which->setObjectName(QStringLiteral("phoneBookName"));
        which->setToolTip(QDir::toNativeSeparators(phoneBookPath));
        which->setWordWrap(true);
        form->addRow(which);
    }
    form->addRow(QStringLiteral("Password"), m_edit);
    // With Entry::Once m_repeat stays null, which is how accept() knows there is nothing to
    // compare.
    if (entry == Entry::Twice) {
        m_repeat = new QLineEdit(this);
        m_repeat->setObjectName(QStringLiteral("repeatEdit"));
        m_repeat->setEchoMode(QLineEdit::Password);
        m_repeat->setMinimumWidth(220);
        form->addRow(ui::text(PhoneBookTexts::kRepeatPassword), m_repeat);
    }
    form->addRow(buttons);
    // Comes after the last row: the optional label and second field must already count in the size
    // hint that is fixed here.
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
    // The first field is not empty here, so two blank fields get the message above. The comparison
    // is exact: "Roma" and "roma" differ.
    if (m_repeat && m_repeat->text() != m_edit->text()) {
        MessageBox::ask(PhoneBookTexts::kNewPasswordsDiffer, kTitleAttenzione, MessageBox::Icon::Warning,
                        MessageBox::Buttons::Ok);
        m_repeat->setFocus();
        // Selected, so that the next typing replaces the mistaken text.
        m_repeat->selectAll();
        return;
    }
    QDialog::accept();
}

PasswordDialog::Runner PasswordDialog::SetRunner(Runner r)
{
    // Moved out before the new runner goes in, so the caller can put the old one back later.
    Runner previous = std::move(runner());
    runner() = std::move(r);
    return previous;
}

QString PasswordDialog::LastPhoneBookPath()
{
    return lastPath();
}

std::optional<std::string> PasswordDialog::Ask(QWidget* parent, const std::string& phoneBookPath)
{
    // Recorded before the runner is called, so that it can already read the path. An empty path
    // leaves out the label naming the file.
    lastPath() = QString::fromLocal8Bit(phoneBookPath.c_str());
    if (runner())
        return runner()(parent);
    PasswordDialog dialog(parent && parent->isVisible() ? parent : nullptr, lastPath());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.password();
}

std::optional<std::string> PasswordDialog::AskNew(QWidget* parent)
{
    // Cleared so that LastPhoneBookPath does not still give the file of an earlier Ask.
    lastPath().clear();
    if (runner())
        return runner()(parent);
    PasswordDialog dialog(parent && parent->isVisible() ? parent : nullptr, QString(), Entry::Twice);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.password();
}

} // namespace quillon
