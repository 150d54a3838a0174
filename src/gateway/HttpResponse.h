#pragma once

#include <string>

namespace quillon {

// The answer to one request.
struct HttpResponse
{
    // The answer's text, one line per received line, each followed by CR LF (Windows-1252 bytes).
    std::string body;
    // The HTTP status code of the answer (0 when none was received). Callers of the gateway do not
    // check it: an error page is an answer like any other.
    int status = 0;
    // A request that got no answer: what went wrong, in the words of the error box.
    std::string errorText;
    // The failure deserves an error box (a network fault the user has not silenced with the option
    // "noBeep", and not a request stopped on purpose). The engine shows nothing itself: its caller's
    // window layer does.
    bool tellUser = false;
};

} // namespace quillon
