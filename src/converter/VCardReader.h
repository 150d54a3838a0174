#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// The cards of a vCard file (versions 2.1, 3.0 and 4.0): folded lines joined, quoted-printable and
// character sets decoded, groups dropped. Values come out in Windows-1252 with their escapes still in
// (structured values need them to split); Unescape takes them out.
class VCardReader
{
public:
    struct Property
    {
        std::string name;               // upper case, without its group
        std::vector<std::string> types; // upper case, from TYPE= lists and 2.1 bare parameters
        std::string value;

        bool HasType(std::string_view type) const;
    };
    struct Card
    {
        std::string version;
        std::vector<Property> properties;

        // The first property of that name, null when there is none.
        const Property* Find(std::string_view name) const;
    };

    static std::vector<Card> Parse(std::string_view bytes);

    // The parts of a structured value (N, ORG), split at the semicolons that are not escaped.
    static std::vector<std::string> Components(std::string_view value);
    // \\, \; \, and \n (\N) as the characters they stand for.
    static std::string Unescape(std::string_view value);
};

} // namespace quillon
