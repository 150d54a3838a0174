/*
 * Joins the decision about which profile to use to the dialog that shows the profiles, once for
 * start-up and once for management. Both functions build the list from the program folder, have it
 * evaluated, and pass the resulting names to a modal dialog.
 */
#include "shell/ProfileChooser.h"

#include "shell/CommandLine.h"
#include "shell/ProfileSelectDialog.h"
#include "shell/ProfileSelection.h"
#include "shell/UserList.h"

namespace quillon {

std::optional<std::string> RunProfileSelection(QWidget* parent, const std::string& commandLine,
                                               const std::string& programFolder)
{
    UserList list(programFolder);
    const ProfileSelection::Outcome outcome =
        ProfileSelection::Open(list, CommandLine(commandLine), ProfileSelection::Mode::Startup);
    if (outcome.action == ProfileSelection::Action::UseProfile)
        return outcome.dataFolder;

    // The list is declared before the dialog and so is destroyed after it.
    ProfileSelectDialog dialog(list, ProfileSelection::Mode::Startup, outcome.names, std::string(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosenFolder();
}

void RunProfileManagement(QWidget* parent, const std::string& programFolder,
                          const std::string& currentDataFolder)
{
    UserList list(programFolder);
    // The action is not looked at here: the dialog opens whatever the outcome.
    const ProfileSelection::Outcome outcome =
        ProfileSelection::Open(list, CommandLine(), ProfileSelection::Mode::Manage);
    ProfileSelectDialog dialog(list, ProfileSelection::Mode::Manage, outcome.names, currentDataFolder,
                               parent);
    dialog.exec();
}

} // namespace quillon
