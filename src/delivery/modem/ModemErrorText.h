#pragma once

#include "delivery/modem/AtReply.h"

#include <string>

namespace quillon {

// Why a modem refused something, in words a user understands (Italian, Windows-1252), and whether it is
// worth trying again later (the network busy or missing) rather than a fault to put right.
class ModemErrorText
{
public:
    struct Reason
    {
        std::string text;
        bool forNow = false;
    };

    // +CMS ERROR: code (a message refused by the modem or the network).
    static Reason Cms(int code);
    // +CME ERROR: code (the SIM and the modem itself).
    static Reason Cme(int code);
    // The reason of a final result that is not OK; a bare ERROR, or an error given as text, is an
    // unknown error.
    static Reason Of(const AtReply& reply);
};

} // namespace quillon
