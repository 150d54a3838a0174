#pragma once

#include <string>

namespace quillon {

// The program's sounds: wave files and the desktop's beeps. Nothing here waits for a sound to end, and
// where no audio device exists nothing is heard and nothing is reported.
class SoundPlayer
{
public:
    enum class Beep {
        Default,     // the plain beep
        Exclamation, // the warning beep
    };

    virtual ~SoundPlayer() = default;

    // Starts playing a wave file and returns at once. While a file started here is still playing, the
    // new one is dropped rather than queued.
    virtual void PlayFile(const std::string& path) = 0;
    // Starts one of the desktop's beeps and returns at once.
    virtual void PlayBeep(Beep beep) = 0;
};

} // namespace quillon
