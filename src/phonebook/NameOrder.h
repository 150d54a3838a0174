#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillon {

// The order of people's names in every list of contacts: Italian collation, letter case aside, so an
// accented letter sorts with its plain one ("Élodie" among the E's, not after "Zeno").
class NameOrder
{
public:
    // Negative, zero or positive as a comes before, ties with or comes after b. Windows-1252 texts.
    static int Compare(const std::string& a, const std::string& b);

    // The most characters a prefix key holds.
    static constexpr size_t kKeyChars = 8;
    // A key of the first `chars` characters (at most kKeyChars), 7 bits each: when the keys of two texts
    // are both valid and differ, they order the texts as Compare does. Valid when those characters
    // (all of a shorter text) are printable ASCII, whose order this builds without the collator.
    static bool PrefixKey(const std::string& text, size_t chars, uint64_t& key);
};

} // namespace quillon
