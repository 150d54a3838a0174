#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// The profile switches of the main program's command line. Both are plain substring searches of the
// whole line, ignoring case, so a switch may also be found inside another word: "-u Anna-Maria" holds
// "-M" as well and so also asks for the selection dialog.
class CommandLine
{
public:
    CommandLine() = default;
    explicit CommandLine(std::string_view line);

    // The program's arguments (without the program itself) joined by single spaces.
    static CommandLine FromArguments(const std::vector<std::string>& arguments);
    // "--version" or "--help" among the arguments: the text to print instead of starting (UTF-8).
    static std::optional<std::string> InformationFor(const std::vector<std::string>& arguments,
                                                     std::string_view version);

    // "-m": always show the selection dialog.
    bool MultiUser() const { return m_multiUser; }
    // "-u": the text from 3 characters after the start of the first "-u" (the switch and one separator)
    // to the next space or the end of the line, with its case kept. Nothing when that text is empty.
    const std::optional<std::string>& UserName() const { return m_userName; }

private:
    bool m_multiUser = false;
    std::optional<std::string> m_userName;
};

} // namespace quillon
