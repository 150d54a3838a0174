#include "SitePages.h"

#include "GatewaySim.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace quillon {

SitePages::Page SitePages::page(const std::string& folder, const std::string& path)
{
    static const std::regex newsName(R"(/marrownews/([0-9]+\.nws))");
    std::smatch match;
    std::string file;
    if (std::regex_match(path, match, newsName))
        file = folder + "/marrownews/" + match[1].str();
    else if (path == "/" || path == "/index.html")
        file = folder + "/index.html";

    if (!file.empty() && !folder.empty()) {
        std::ifstream in(file, std::ios::binary);
        if (in) {
            std::ostringstream data;
            data << in.rdbuf();
            return {200, path.rfind(GatewaySim::kNewsFolder, 0) == 0 ? "text/plain" : "text/html",
                    data.str()};
        }
    }
    if (path == "/")
        return {200, "text/html", "<html><body><h1>Quillon</h1></body></html>\n"};
    return {404, "text/html", "<html><body><h1>404 Not Found</h1></body></html>\n"};
}

} // namespace quillon
