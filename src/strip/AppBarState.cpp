/*
 * Converts a bar's state to and from twelve consecutive 32-bit little-endian fields, size first,
 * without depending on the machine's byte order.
 */
#include "strip/AppBarState.h"

#include <algorithm>
#include <type_traits>

namespace quillon {

namespace {

void put(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint32_t get(std::string_view in, size_t at)
{
    uint32_t value = 0;
    // The step through unsigned char stops a byte of 0x80 or more from being sign-extended over
    // the higher bits.
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return value;
}

} // namespace

std::string AppBarState::Bytes() const
{
    std::string out;
    out.reserve(kSize);
    put(out, kSize);
    put(out, static_cast<uint32_t>(edge));
    put(out, autoHide);
    put(out, alwaysOnTop);
    for (uint32_t size : dockSize)
        put(out, size);
    for (int32_t side : floatRect)
        put(out, static_cast<uint32_t>(side));
    return out;
}

bool AppBarState::TakeFrom(std::string_view record)
{
    if (record.size() < 4)
        return false;
    // The smallest of the three limits wins: a 48-byte record whose size field says 16 yields
    // edge, autoHide and alwaysOnTop, since dockSize[0] would need 20 bytes.
    const size_t usable = std::min<size_t>({record.size(), get(record, 0), kSize});
    // Each field is taken only when the record holds all of its bytes.
    auto field = [&](size_t at, auto& target) {
        if (at + 4 <= usable)
            target = static_cast<std::remove_reference_t<decltype(target)>>(get(record, at));
    };
    field(4, edge);
    field(8, autoHide);
    field(12, alwaysOnTop);
    for (size_t i = 0; i < 4; ++i)
        field(16 + 4 * i, dockSize[i]);
    for (size_t i = 0; i < 4; ++i)
        field(32 + 4 * i, floatRect[i]);
    return true;
}

} // namespace quillon
