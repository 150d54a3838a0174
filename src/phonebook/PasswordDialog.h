#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QLineEdit;

namespace quillon {

// "Inserisci la password" (dialog 231): one masked field; OK refuses an empty password. It names the
// phonebook file it opens.
class PasswordDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kDialogId = 231;

    explicit PasswordDialog(QWidget* parent = nullptr, const QString& phoneBookPath = QString());

    // Windows-1252.
    std::string password() const;
    QLineEdit* passwordEdit() const { return m_edit; }

    // OK: an empty password is refused with a message and the dialog stays open.
    void accept() override;

    // How Ask runs the dialog: modally, unless a test installs its own runner.
    using Runner = std::function<std::optional<std::string>(QWidget* parent)>;
    // The file the dialog names; the runner's tests read it.
    static QString LastPhoneBookPath();
    // Returns the previous runner; an empty one restores the modal dialog.
    static Runner SetRunner(Runner runner);
    // The password typed, or nothing when the user cancelled.
    // A parent that is not on screen (the main window during start-up) is not used for placement: the
    // dialog is centred on the screen then.
    static std::optional<std::string> Ask(QWidget* parent, const std::string& phoneBookPath = {});

private:
    QLineEdit* m_edit;
};

} // namespace quillon
