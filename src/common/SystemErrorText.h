#pragma once

#include <string>

namespace quillon {

// Why a file or device operation failed, in the words of the user interface (Windows-1252). The common
// reasons come from the string table, so they read the same on every machine whatever locales it has;
// any other reason is the C library's own text.
class SystemErrorText
{
public:
    // errno value: its text; 0 gives an empty text.
    static std::string Of(int error);
    // The C library's text for the error in the locale of the run (converted to Windows-1252).
    static std::string SystemText(int error);
};

} // namespace quillon
