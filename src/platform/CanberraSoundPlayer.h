#pragma once

#include "platform/SoundPlayer.h"

#include <mutex>

struct ca_context;

namespace quillon {

// Sounds through libcanberra: files by path, beeps by the sound theme's events "bell" and
// "dialog-warning". The context is opened on first use; when it cannot be, every call does nothing.
class CanberraSoundPlayer : public SoundPlayer
{
public:
    CanberraSoundPlayer();
    ~CanberraSoundPlayer() override;
    CanberraSoundPlayer(const CanberraSoundPlayer&) = delete;
    CanberraSoundPlayer& operator=(const CanberraSoundPlayer&) = delete;

    void PlayFile(const std::string& path) override;
    void PlayBeep(Beep beep) override;

private:
    // Null when no context can be had. Call with m_mutex held.
    ca_context* context();

    std::mutex m_mutex;
    ca_context* m_context = nullptr;
    bool m_unavailable = false;
};

} // namespace quillon
