/*
 * Works out whether opening the profile selection can do without the dialog. Decide depends on its
 * arguments alone, while Open reads and writes the UserList around it and asks a second time after
 * writing the default profile.
 */
#include "shell/ProfileSelection.h"

namespace quillon {

ProfileSelection::Decision ProfileSelection::Decide(const std::vector<std::string>& names,
                                                    const CommandLine& commandLine, Mode mode,
                                                    bool afterFirstRun)
{
    const bool startup = mode == Mode::Startup;
    // One profile, the one the first run has just written too: used without asking, whatever "-u" names.
    if (startup && names.size() == 1 && !commandLine.MultiUser())
        return {Action::UseProfile, names.front()};
    if (names.empty() && !afterFirstRun)
        return {Action::WriteDefault, {}};
    // A name that matches no profile falls through to the dialog.
    if (startup && commandLine.UserName()) {
        for (const std::string& name : names)
            if (UserList::SameName(name, *commandLine.UserName()))
                return {Action::UseProfile, name};
    }
    return {Action::ShowDialog, {}};
}

ProfileSelection::Outcome ProfileSelection::Open(UserList& list, const CommandLine& commandLine, Mode mode)
{
    Outcome outcome;
    outcome.names = list.Names();
    Decision decision = Decide(outcome.names, commandLine, mode);
    if (decision.action == Action::WriteDefault) {
        list.WriteDefault();
        outcome.names = list.Names();
        // With true, Decide cannot return WriteDefault again: if the list is still empty, the
        // dialog opens with no profiles instead of the first run repeating.
        decision = Decide(outcome.names, commandLine, mode, true);
    }
    outcome.action = decision.action;
    if (decision.action == Action::UseProfile) {
        outcome.name = decision.name;
        outcome.dataFolder = list.Load(decision.name).dataFolder;
    }
    return outcome;
}

} // namespace quillon
