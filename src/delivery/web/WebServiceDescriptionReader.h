#pragma once

#include "delivery/web/DescriptionProblem.h"
#include "delivery/web/WebServiceDescription.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// Reads one web service's description (an INI text) and checks all of it: a description with any fault
// gives no service, only its problems, each naming its line and key.
//
//   [service]  name, comment, link, url, insecure_http, ca_file, method, json, auth, encoding, chars,
//              joins, sender
//   [query]    parameters added to the address, name=template
//   [form]     the fields of a form body, name=template
//   [headers]  extra header lines, Name=template
//   [answer]   success_status, success_pattern, reason_json, reason_pattern, id_json, id_pattern,
//              later_status
class WebServiceDescriptionReader
{
public:
    struct Result
    {
        std::optional<WebServiceDescription> description;
        std::vector<DescriptionProblem> problems;
    };

    // bytes: the file as read (UTF-8 or Windows-1252); file: its path, named in problems, whose folder a
    // relative ca_file starts from.
    static Result Read(std::string_view bytes, const std::string& file);

    // The address's parts; false when it is not scheme://host[:port][/path] with http or https.
    static bool SplitAddress(const std::string& url, std::string& scheme, std::string& host, int& port);
    // A host name or address of this machine.
    static bool IsLoopback(const std::string& host);
};

} // namespace quillon
