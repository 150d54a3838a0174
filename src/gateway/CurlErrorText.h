#pragma once

#include <string>

#include <curl/curl.h>

namespace quillon {

// Why a request got no answer, in the words of the user interface (Windows-1252), for each libcurl code
// the program can meet; libcurl's own texts are English and stay for the request log.
class CurlErrorText
{
public:
    static std::string Of(CURLcode code);
    // A request whose peer stayed silent longer than allowed.
    static std::string Silence(long milliseconds);
};

} // namespace quillon
