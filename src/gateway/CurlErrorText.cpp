/*
 * Turns a libcurl result code, or a silence limit in milliseconds, into a text from the string
 * table. A code with a row in kReasons gets its own entry, and any other falls back to one general
 * entry filled in with its number.
 */
#include "gateway/CurlErrorText.h"

#include "common/StringTable.h"

namespace quillon {

namespace {

constexpr int kUnknownCodeText = 40540; // %s the code
constexpr int kSilenceText = 40541;     // %s the milliseconds

struct Reason
{
    CURLcode code;
    int text; // string-table entry
};

// Plain http and https requests through a proxy or not: the codes such transfers end with.
constexpr Reason kReasons[] = {
    {CURLE_UNSUPPORTED_PROTOCOL, 40550}, {CURLE_FAILED_INIT, 40551},
    {CURLE_URL_MALFORMAT, 40552},        {CURLE_COULDNT_RESOLVE_PROXY, 40553},
    {CURLE_COULDNT_RESOLVE_HOST, 40554}, {CURLE_COULDNT_CONNECT, 40555},
    {CURLE_WEIRD_SERVER_REPLY, 40556},   {CURLE_PARTIAL_FILE, 40557},
    {CURLE_WRITE_ERROR, 40558},          {CURLE_READ_ERROR, 40559},
    {CURLE_OUT_OF_MEMORY, 40560},        {CURLE_OPERATION_TIMEDOUT, 40561},
    {CURLE_SSL_CONNECT_ERROR, 40562},    {CURLE_ABORTED_BY_CALLBACK, 40563},
    {CURLE_GOT_NOTHING, 40564},          {CURLE_SEND_ERROR, 40565},
    {CURLE_RECV_ERROR, 40566},           {CURLE_PEER_FAILED_VERIFICATION, 40567},
    {CURLE_BAD_CONTENT_ENCODING, 40568}, {CURLE_PROXY, 40569},
    {CURLE_SSL_CACERT_BADFILE, 40570},
};

} // namespace

std::string CurlErrorText::Of(CURLcode code)
{
    // The first matching row wins, so CURLE_COULDNT_CONNECT returns entry 40555. CURLE_OK has no
    // row and would come out of the fallback as code 0, so callers ask only after a failure.
    for (const Reason& r : kReasons)
        if (r.code == code)
            return StringTable::text(r.text);
    return StringTable::filled(kUnknownCodeText, {std::to_string(static_cast<int>(code))});
}

std::string CurlErrorText::Silence(long milliseconds)
{
    return StringTable::filled(kSilenceText, {std::to_string(milliseconds)});
}

} // namespace quillon
