#pragma once

#include <string>

namespace quillon {

// Something the send worker has to tell the user. The worker never opens a window: it hands the notice
// to its observer, and the window layer shows it on the user-interface thread.
struct SendNotice
{
    enum class Kind {
        // No thread could be started for the run (SendWorker::kCannotStartText).
        CannotStart,
        // A run found no record to send (SendWorker::kQueueEmptyText).
        QueueEmpty,
        // A send failed with an error the user should see at once: detail says it.
        SendError,
        // The store could not write a file during the run: detail says which (an error box). Also what a
        // SaveReport tells.
        SaveFailed,
        // The store refused to write over a file it could not read at start-up: detail says it (a warning).
        SaveRefused,
    };
    Kind kind = Kind::SendError;
    std::string detail;
};

} // namespace quillon
