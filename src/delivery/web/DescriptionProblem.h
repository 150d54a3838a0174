#pragma once

#include <string>

namespace quillon {

// A fault in a web service's description: where it is and what is wrong (Windows-1252).
struct DescriptionProblem
{
    std::string file;
    int line = 0; // 0: the file as a whole
    std::string key;
    std::string what;

    // "file, riga N, chiave "key": what", shorter when there is no line or no key.
    std::string Text() const;
};

} // namespace quillon
