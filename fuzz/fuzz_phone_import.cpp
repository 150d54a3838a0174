// A phone's replies during a phonebook import, line by line as the serial port hands them over: the
// reply checks, the character-set answer and the "+CPBR:" entry parser, with the names' decoding in
// the character set the first byte picks and the number's split into prefixes. The parsers are
// file-local to the import, so this target compiles that file itself rather than linking the
// library's copy.
#include "FuzzSupport.h"

#include "phonebook/PhoneImport.cpp"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Input input(data, size);
    (void)ContainsOk(WithoutLineEnds(std::string(input.rest)));
    (void)PhoneCharacterSet::FromReply(std::string(input.rest));
    const PhoneCharacterSet characterSet(static_cast<PhoneCharacterSet::Kind>(input.mode % 5));
    std::string_view rest = input.rest;
    while (!rest.empty()) {
        const size_t end = rest.find("\r\n");
        std::string line(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
        if (line.empty() || IsUnsolicited(line) || IsErrorLine(line) || line == "OK")
            continue;
        std::string number;
        std::string name;
        int type = 0;
        if (!ParseEntry(line, number, type, name))
            continue;
        if (type != internationalType && !number.starts_with('0'))
            number = "+39-" + number;
        Contact contact;
        if (contact.ParseNumber(number)) {
            contact.nome = characterSet.NameText(name);
            (void)contact.GetFullNumber();
        }
    }
    return 0;
}
