#pragma once

#include <string>

namespace quillon {

// The program's web site from a folder: news files under the news folder and a home page, which the
// connectivity probe asks for.
class SitePages
{
public:
    struct Page
    {
        int status = 404;
        std::string contentType = "text/html";
        std::string body;
    };
    static Page page(const std::string& folder, const std::string& path);
};

} // namespace quillon
