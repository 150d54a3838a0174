#pragma once

#include <string>
#include <vector>

namespace quillon {

// The detailed debug log of outgoing requests ("post.txt"). Secrets never reach it in the clear.
class RequestLog
{
public:
    // The form with the value of every secret field replaced by "***": fields whose name speaks of a
    // password, a PIN, a ticket, a token or a secret, and fields whose value (decoded or not) is one of
    // secretValues.
    static std::string maskSecrets(const std::string& form, const std::vector<std::string>& secretValues);

    // Appends one entry, each line feed written as CR LF. method: 1 GET, anything else POST.
    static bool append(const std::string& path, const std::string& host, int method, const std::string& page,
                       const std::string& form);
};

} // namespace quillon
