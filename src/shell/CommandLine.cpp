#include "shell/CommandLine.h"

#include <algorithm>

namespace quillon {

namespace {

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

} // namespace

CommandLine::CommandLine(std::string_view line)
{
    std::string folded(line);
    std::transform(folded.begin(), folded.end(), folded.begin(), lower);

    m_multiUser = folded.find("-m") != std::string::npos;

    const size_t u = folded.find("-u");
    // "-u" at the very end, or followed only by its separator, names nobody.
    if (u != std::string::npos && u + 3 < line.size()) {
        const size_t start = u + 3;
        const size_t end = std::min(line.find(' ', start), line.size());
        if (end > start)
            m_userName = std::string(line.substr(start, end - start));
    }
}

CommandLine CommandLine::FromArguments(const std::vector<std::string>& arguments)
{
    std::string line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            line += ' ';
        line += arguments[i];
    }
    return CommandLine(line);
}

} // namespace quillon
