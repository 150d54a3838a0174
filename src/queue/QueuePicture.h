#pragma once

namespace quillon {

// The state pictures of the queue tree, by their number in the picture strip.
enum class QueuePicture : int {
    Waiting = 1,  // box with a green tick: waiting, no time set
    Disabled = 2, // empty box: disabled, or failed in an earlier run
    Failed = 3,   // red cross: failed in this run
    Sending = 4,  // yellow box: being sent
    Folder = 5,
    Sent = 6,            // smiling face
    TimeLine = 7,        // alarm clock
    SenderLine = 8,      // letter M
    NumberLine = 9,      // mobile phone
    WaitingWithTime = 10 // box with a tick and a small clock
};

} // namespace quillon
