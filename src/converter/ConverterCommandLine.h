#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace quillon {

// quillport without its window: one source read into a phonebook file, for scripts.
//   quillport --csv FILE [--delimiter D] [--header] --map nome=I,cognome=I,...
//   quillport --nokia FILE | --omnisms FILE | --vcard FILE [--description note|org]
// each with --output FILE.qlx|.sm2|.sms|.dat and optionally --password-file FILE (.qlx only).
class ConverterCommandLine
{
public:
    static constexpr int kNoArguments = -1; // no arguments at all: the window opens instead
    static constexpr int kSuccess = 0;
    static constexpr int kFailed = 1; // the source could not be read or the file written
    static constexpr int kUsage = 2;  // the command line itself is wrong

    // The arguments after the program's name. Help and version go to `out`, messages to `err`, in UTF-8.
    static int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

} // namespace quillon
