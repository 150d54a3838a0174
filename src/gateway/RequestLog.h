#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// The detailed debug log of outgoing requests ("post.txt"). Secrets never reach it in the clear.
class RequestLog
{
public:
    // The form with the value of every secret field replaced by "***": fields whose name speaks of a
    // password, a PIN, a ticket, a token or a secret, and fields whose value (decoded or not) is one of
    // secretValues.
    // Every other occurrence of those values, anywhere in the form, is masked too (maskText).
    static std::string maskSecrets(const std::string& form, const std::vector<std::string>& secretValues);

    // The decoded values of the form's fields whose names say they are secret (the ticket, for one).
    static std::vector<std::string> secretFieldValues(const std::string& form);

    // Every occurrence of each secret replaced by "***": as it is, and URL-encoded in any of the ways a
    // form may carry it (percent-escapes in either letter case, a space as "+" or "%20", mixed).
    static std::string maskText(const std::string& text, const std::vector<std::string>& secrets);

    // Appends one entry, each line feed written as CR LF. method: 1 GET, anything else POST.
    static bool append(const std::string& path, const std::string& host, int method, const std::string& page,
                       const std::string& form);
    // Adds the header lines of the entry just appended (already masked).
    static bool appendHeaders(const std::string& path, const std::vector<std::string>& headers);
    // Adds to the entry just appended why its request got no answer, as the HTTP library put it.
    static bool appendError(const std::string& path, const std::string& error);
};

} // namespace quillon
