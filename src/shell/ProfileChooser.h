#pragma once

#include <optional>
#include <string>

class QWidget;

namespace quillon {

// The profile choice at start-up and the management of profiles ("Multiutenza").
// Paths are Windows-1252, like every text of the model.

// Runs the start-up decision over users.ini of the program folder: a single profile, "-u" and the
// first run are settled without a window; otherwise the selection dialog is shown. Returns the chosen
// profile's data folder, or nothing when the user left with "Esci".
std::optional<std::string> RunProfileSelection(QWidget* parent, const std::string& commandLine,
                                               const std::string& programFolder);

// Opens the dialog in management mode; the running program keeps its data folder.
void RunProfileManagement(QWidget* parent, const std::string& programFolder,
                          const std::string& currentDataFolder);

} // namespace quillon
