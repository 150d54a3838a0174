#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QLineEdit;

namespace quillon {

// "Inserisci la password" (dialog 231): one masked field; OK refuses an empty password. It names the
// phonebook file it opens. The password of a file about to be written is typed twice: a typing mistake
// would lock that file for good.
class PasswordDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kDialogId = 231;
    static constexpr int kOkButton = 1;
    static constexpr int kCancelButton = 2;

    enum class Entry { Once, Twice };

    explicit PasswordDialog(QWidget* parent = nullptr, const QString& phoneBookPath = QString(),
                            Entry entry = Entry::Once);

    // Windows-1252.
    std::string password() const;
    QLineEdit* passwordEdit() const { return m_edit; }
    // The second field of a password typed twice; null otherwise.
    QLineEdit* repeatEdit() const { return m_repeat; }

    // OK: an empty password, or two that differ, is refused with a message and the dialog stays open.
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
    // The password for a file about to be written, typed twice; through the same runner as Ask.
    static std::optional<std::string> AskNew(QWidget* parent);

private:
    QLineEdit* m_edit;
    QLineEdit* m_repeat = nullptr;
};

} // namespace quillon
