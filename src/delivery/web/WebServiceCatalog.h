#pragma once

#include "delivery/web/DescriptionProblem.h"
#include "delivery/web/WebServiceDescription.h"

#include <string>
#include <vector>

namespace quillon {

// The web services described in the folders "gestori": the program folder's, shared by every profile,
// and the profile's own, whose description wins over a shared one of the same name. Only "*.ini" files
// directly in a folder count (the installed examples sit in a folder below).
class WebServiceCatalog
{
public:
    static constexpr const char* kFolderName = "gestori";
    // A description file larger than this is not one.
    static constexpr size_t kLongestFile = 256 * 1024;

    struct Result
    {
        std::vector<WebServiceDescription> services; // by name, ignoring case
        std::vector<DescriptionProblem> problems;
    };

    // takenNames: routes that exist already (the built-in gateway): a description may not take their name.
    static Result Load(const std::string& programFolder, const std::string& dataFolder,
                       const std::vector<std::string>& takenNames);
    // The services of one folder, in file name order.
    static Result LoadFolder(const std::string& folder);
};

} // namespace quillon
