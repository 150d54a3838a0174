#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QLineEdit;

namespace quillon {

// "Modifica la password" (dialog 232): the old password, then the new one twice. Given the current
// password; when that is empty there is nothing to confirm and the old-password field is disabled.
class ChangePasswordDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kDialogId = 232;
    static constexpr int kOkButton = 1;
    static constexpr int kCancelButton = 2;

    // The current password is Windows-1252.
    explicit ChangePasswordDialog(std::string currentPassword, QWidget* parent = nullptr);

    // Windows-1252; meaningful once the dialog was accepted.
    std::string newPassword() const;

    QLineEdit* oldPasswordEdit() const { return m_old; }
    QLineEdit* newPasswordEdit() const { return m_new; }
    QLineEdit* confirmPasswordEdit() const { return m_confirm; }

    // OK checks the old password, then that the two new ones agree, then that the new one is not
    // empty; a failed check shows its message and the dialog stays open.
    void accept() override;

    // How Ask runs the dialog: modally, unless a test installs its own runner.
    using Runner =
        std::function<std::optional<std::string>(QWidget* parent, const std::string& currentPassword)>;
    // Returns the previous runner; an empty one restores the modal dialog.
    static Runner SetRunner(Runner runner);
    // The new password, or nothing when the user cancelled.
    static std::optional<std::string> Ask(QWidget* parent, const std::string& currentPassword);

private:
    void refuse(int textId, QLineEdit* field);

    std::string m_current;
    QLineEdit* m_old;
    QLineEdit* m_new;
    QLineEdit* m_confirm;
};

} // namespace quillon
