#pragma once

#include "shell/ProfileCommands.h"
#include "shell/ProfileSelection.h"
#include "shell/UserList.h"
#include "shell/UserProfile.h"

#include <QDialog>
#include <QIcon>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace quillon {

// The list of profiles with their pictures, at start-up to choose one and from "Multiutenza" to
// create, change and delete them. The buttons act on users.ini and the data folders through
// ProfileCommands; the dialog keeps its list in step.
class ProfileSelectDialog : public QDialog
{
    Q_OBJECT

public:
    // The edit dialog "Crea" and "Modifica" open: the edited profile, or nothing when cancelled.
    using EditRunner = std::function<std::optional<UserProfile>(QWidget* parent, const UserProfile& profile)>;

    static constexpr int kPictureSize = 48;

    // `names`: the profiles to list, as the opening of the selection read them. `dataFolderInUse`: the
    // running program's folder (empty at start-up).
    ProfileSelectDialog(UserList& list, ProfileSelection::Mode mode, const std::vector<std::string>& names,
                        const std::string& dataFolderInUse, QWidget* parent = nullptr);

    // After "OK" at start-up: the chosen profile's data folder.
    const std::optional<std::string>& chosenFolder() const { return m_chosenFolder; }

    // The listed names, in the order shown.
    std::vector<std::string> listedNames() const;
    // The selected profile's name.
    std::optional<std::string> selectedName() const;
    // Selects a profile by name (ignoring case); false when it is not listed.
    bool selectName(const std::string& name);

    // Replaces the edit dialog (tests script it); the default is ProfileEditDialog.
    void setEditRunner(EditRunner runner);

    // A profile's picture: the file when it loads as a picture, the default picture otherwise.
    static QIcon pictureFor(const std::string& imageFile);
    static QPixmap defaultPicture();

private:
    void addProfile(const std::string& name);
    void removeProfile(const std::string& name);
    QListWidgetItem* itemFor(const std::string& name) const;

    void onOk();
    void onCreate();
    void onModify();
    void onDelete();

    UserList& m_list;
    ProfileSelection::Mode m_mode;
    ProfileCommands m_commands;
    EditRunner m_editRunner;
    std::optional<std::string> m_chosenFolder;
    QListWidget* m_users;
    QPushButton* m_exit;
};

} // namespace quillon
