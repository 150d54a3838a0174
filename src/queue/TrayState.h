#pragma once

namespace quillon {

// How the last sending run stands, as the tray icon shows it: nothing going on, sending, or a run
// that ended with failures.
enum class TrayState { Idle, Sending, Failed };

} // namespace quillon
