#pragma once

namespace quillon {

// What a route can do, as it declares it. The compose page, the quick-send strip and the queueing
// checks follow the current route's.
struct RouteCapabilities
{
    enum class Alphabet {
        // Windows-1252 bytes, one character each, at most partChars a part.
        Windows1252,
        // GSM 03.38 7-bit (160 a part, the extension characters counting two), or UCS-2 (70 a part)
        // as soon as one character has no 7-bit form.
        Gsm7OrUcs2,
    };

    Alphabet alphabet = Alphabet::Windows1252;
    // Characters of one part with Windows1252.
    int partChars = 160;
    // The route carries a long text itself as one concatenated message: the compose page shows the
    // parts but inserts no numbered headers. Otherwise the program splits it into numbered parts.
    bool concatenates = false;
    bool senderName = false;
    bool flash = false;
    bool deliveryReports = false;
    // A login and password are asked for before a message for this route is queued.
    bool needsLogin = false;
    // The route schedules the messages itself: they carry no send time of their own.
    bool timerOnRoute = false;
};

} // namespace quillon
