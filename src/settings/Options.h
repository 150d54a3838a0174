#pragma once

#include "common/UnreadableFile.h"
#include "message/SmsRecord.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace quillon {

// The user's settings, kept in "options.ini" in the data folder. One record lives for the whole run.
// Scalar fields are atomic: the send worker and the news check read and change some of them without
// a lock; the strings the news check writes are not read elsewhere at the same time.
class Options
{
public:
    Options() = default;
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;

    // [General]
    std::atomic<bool> sendCopyToSender{false};
    std::atomic<bool> clearText{false};
    std::atomic<bool> breakOnSpace{true};
    std::atomic<bool> differentColors{true};
    std::atomic<bool> cutStartingSpaces{true};
    std::atomic<bool> autoDisconnect{false};
    std::atomic<bool> useTimer{true};
    std::atomic<bool> noBeep{false};
    std::atomic<int> debugLevel{0};
    std::atomic<bool> sendJustConnected{true};
    std::atomic<bool> autoClose{false};
    std::atomic<bool> checkForNewVersion{true};
    std::atomic<bool> askForDelete{true};
    std::atomic<bool> savePassword{true};
    std::atomic<bool> showPaymentProviders{true};
    std::atomic<bool> allowSplitting{false};
    std::atomic<int> playMode{1};
    std::atomic<int> windowState{0};

    // [Decoration]: colours 0x00BBGGRR
    uint32_t color1 = 0x00000000;
    uint32_t color2 = 0x00FF0000;

    // [DEDEravu]
    std::atomic<bool> alwaysOnTop{true};
    std::atomic<bool> autoHide{false};
    std::atomic<bool> showStrip{false};
    std::atomic<int> defPos{1};

    // [Connection]
    std::atomic<bool> useDefault{true};
    std::atomic<int> useProxy{0};
    std::atomic<bool> useSMTP{true};
    std::atomic<int> proxyPort{8080};
    std::string proxyAddress;

    // [Defaults]: provider, default recipient, sender, signature ("firma") and header ("argomento")
    SmsRecord defaultMessage;
    std::atomic<int> timeout{600};

    // [Stats]
    std::atomic<int> howMany{0};
    std::string lastNews = "010601";
    std::atomic<int32_t> lastVersionCheck{0};

    std::string filePath = "./options";

    void ResetDefaults();
    void SetFilePath(const std::string& path);
    // Missing keys take their defaults; a missing file is not an error. A file that exists but cannot be
    // read gives the defaults too, is named to the user with the reason, and is not written in this run:
    // the defaults must not replace the user's settings.
    void LoadAll();
    // Every key but the window keys and the news state; false when the file could not be written, or
    // was refused (with a message) because it could not be read at LoadAll.
    bool SaveAll();
    void SaveSentCount();
    void SaveNewsState();
    // "DefPos" alone: the strip was docked at another edge, which the next start keeps.
    void SaveStripEdge();
    // False (outputs untouched) when the stored width or height is missing.
    bool LoadWindowPlacement(int& state, int& width, int& height) const;
    void SaveWindowPlacement(int state, int width, int height);
    // The file could not be read at LoadAll: every save leaves it as it is (only SaveAll, a change of the
    // user's, says so).
    bool IsOffLimits() const { return m_offLimits.IsSet(); }
    // The file that could not be read at load, and why; the window layer tells the user.
    const UnreadableFile& OffLimits() const { return m_offLimits; }

private:
    UnreadableFile m_offLimits;
};

} // namespace quillon
