#pragma once

#include "shell/CommandLine.h"
#include "shell/UserList.h"

#include <string>
#include <vector>

namespace quillon {

// What opening the profile selection does before (or instead of) showing the dialog: the shortcuts
// of the command line and of a single profile, and the first run.
class ProfileSelection
{
public:
    // Start-up selection, or the management of profiles where no shortcut applies.
    enum class Mode { Startup, Manage };
    enum class Action { UseProfile, WriteDefault, ShowDialog };

    struct Decision
    {
        Action action = Action::ShowDialog;
        std::string name; // the profile to use, as users.ini spells it
    };

    // The decision on the profile names read from users.ini. `afterFirstRun`: the names were read again
    // after the first run wrote "default", which is not written twice.
    static Decision Decide(const std::vector<std::string>& names, const CommandLine& commandLine, Mode mode,
                           bool afterFirstRun = false);

    struct Outcome
    {
        Action action = Action::ShowDialog; // UseProfile or ShowDialog
        std::string name;                   // with UseProfile
        std::string dataFolder;             // with UseProfile
        std::vector<std::string> names;     // the profiles the dialog lists
    };

    // Reads users.ini, writes the first-run profile when there is none, and decides.
    static Outcome Open(UserList& list, const CommandLine& commandLine, Mode mode);
};

} // namespace quillon
