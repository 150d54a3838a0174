#pragma once

#include "shell/UserProfile.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace quillon {

// Edits one profile: its name, its data folder (which follows the name until the user chooses a folder
// by hand) and its picture. "OK" closes only for a name and a folder that passes the folder check.
class ProfileEditDialog : public QDialog
{
    Q_OBJECT

public:
    // The folder chooser "Sfoglia" opens: the chosen folder, or nothing when the user cancelled.
    using FolderPicker = std::function<std::optional<QString>(
        QWidget* parent, const QString& title, const QString& instruction, const QString& start)>;

    explicit ProfileEditDialog(const UserProfile& profile, QWidget* parent = nullptr);

    // The fields as they stand (Windows-1252).
    UserProfile profile() const;
    // The folder the dialog opened with; the proposed folders lie in it.
    const std::string& baseFolder() const { return m_baseFolder; }
    // True once the user typed in the folder field or picked a folder.
    bool folderChosenByUser() const { return m_folderChosen; }

    // Replaces the folder picker (tests script it); the default is FolderPickerDialog.
    void setFolderPicker(FolderPicker picker);

    // Runs the dialog; the edited profile when it was accepted.
    static std::optional<UserProfile> edit(QWidget* parent, const UserProfile& profile);

private:
    void onNameEdited();
    void onBrowseFolder();
    void onBrowsePicture();
    void onOk();

    std::string m_baseFolder;
    bool m_folderChosen = false;
    FolderPicker m_folderPicker;
    QLineEdit* m_name;
    QLineEdit* m_folder;
    QLineEdit* m_picture;
    QPushButton* m_browseFolder;
    QPushButton* m_browsePicture;
};

} // namespace quillon
