#include "platform/CanberraSoundPlayer.h"

#include <canberra.h>

namespace quillon {

namespace {

// Sound ids within our context: files share one, so a playing file can be asked about.
constexpr uint32_t kFileSound = 1;
constexpr uint32_t kBeepSound = 2;

} // namespace

CanberraSoundPlayer::CanberraSoundPlayer() = default;

CanberraSoundPlayer::~CanberraSoundPlayer()
{
    if (m_context)
        ca_context_destroy(m_context);
}

ca_context* CanberraSoundPlayer::context()
{
    if (m_context || m_unavailable)
        return m_context;
    ca_context* c = nullptr;
    if (ca_context_create(&c) != CA_SUCCESS || !c) {
        m_unavailable = true;
        return nullptr;
    }
    ca_context_change_props(c, CA_PROP_APPLICATION_NAME, "Quillon", nullptr);
    if (ca_context_open(c) != CA_SUCCESS) {
        // No sound system at all (a server without audio): stay silent from now on.
        ca_context_destroy(c);
        m_unavailable = true;
        return nullptr;
    }
    m_context = c;
    return m_context;
}

void CanberraSoundPlayer::PlayFile(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    ca_context* c = context();
    if (!c)
        return;
    int playing = 0;
    if (ca_context_playing(c, kFileSound, &playing) == CA_SUCCESS && playing)
        return;
    // A failure (no device, unreadable file) is not worth a word: the sound is only a courtesy.
    ca_context_play(c, kFileSound, CA_PROP_MEDIA_FILENAME, path.c_str(), CA_PROP_CANBERRA_CACHE_CONTROL,
                    "never", nullptr);
}

void CanberraSoundPlayer::PlayBeep(Beep beep)
{
    std::lock_guard lock(m_mutex);
    ca_context* c = context();
    if (!c)
        return;
    const char* event = beep == Beep::Exclamation ? "dialog-warning" : "bell";
    ca_context_play(c, kBeepSound, CA_PROP_EVENT_ID, event, nullptr);
}

} // namespace quillon
