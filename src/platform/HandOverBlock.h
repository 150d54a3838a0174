#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// One message handed over by another process: five zero-terminated Windows-1252 strings, in this
// order, in a block of the kind kMessageKind.
struct HandOverBlock
{
    static constexpr uint32_t kMessageKind = 1;

    std::string intpref;
    std::string oppref;
    std::string numero;
    std::string text;
    std::string provider;

    // Nothing for another kind, or when the block does not hold five terminated strings; bytes after
    // the fifth terminator are ignored. Never reads outside the block.
    static std::optional<HandOverBlock> Parse(uint32_t kind, std::string_view data);

    // The block's bytes; nothing when a string holds a zero byte (it would end that string early).
    std::optional<std::string> Encode() const;
};

} // namespace quillon
