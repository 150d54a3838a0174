#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QLineEdit;

namespace quillon {

// "Inserisci la password" (dialog 231): one masked field; OK refuses an empty password.
class PasswordDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kDialogId = 231;

    explicit PasswordDialog(QWidget* parent = nullptr);

    // Windows-1252.
    std::string password() const;
    QLineEdit* passwordEdit() const { return m_edit; }

    // OK: an empty password is refused with a message and the dialog stays open.
    void accept() override;

    // How Ask runs the dialog: modally, unless a test installs its own runner.
    using Runner = std::function<std::optional<std::string>(QWidget* parent)>;
    // Returns the previous runner; an empty one restores the modal dialog.
    static Runner SetRunner(Runner runner);
    // The password typed, or nothing when the user cancelled.
    static std::optional<std::string> Ask(QWidget* parent);

private:
    QLineEdit* m_edit;
};

} // namespace quillon
