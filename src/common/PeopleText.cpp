/*
 * Converts between the model's Windows-1252 text and the bytes of text files. ToFile depends on
 * the platform; FromFile does not: it drops a byte order mark, then lets IsUtf8 decide whether the
 * rest is converted or copied. No state is kept, so calls need no order.
 */
#include "common/PeopleText.h"

#include "common/Cp1252.h"

namespace quillon {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

} // namespace

std::string PeopleText::ToFile(std::string_view cp1252)
{
#ifdef _WIN32
    return std::string(cp1252);
#else
    return Cp1252::toUtf8(cp1252);
#endif
}

std::string PeopleText::FromFile(std::string_view bytes)
{
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        bytes.remove_prefix(kByteOrderMark.size());
    // Plain ASCII passes as UTF-8 and has the same bytes either way; a Windows-1252 "é" (0xE9)
    // before a space fails, as 0x20 is no continuation byte.
    if (IsUtf8(bytes))
        return Cp1252::fromUtf8(bytes);
    return std::string(bytes);
}

bool PeopleText::IsUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        // The first continuation byte's range rules out overlong forms, surrogates and code points
        // above U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // Cut short: lead 0xE2 needs two more bytes, so with two bytes left in all (2 <= 2) it
        // fails before the loop can read past the end.
        if (bytes.size() - i <= extra)
            return false;
        for (size_t j = 1; j <= extra; ++j) {
            const unsigned char c = static_cast<unsigned char>(bytes[i + j]);
            if (c < low || c > high)
                return false;
            low = 0x80;
            high = 0xBF;
        }
        i += extra + 1;
    }
    return true;
}

} // namespace quillon
