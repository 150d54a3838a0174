#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

// MD5 digests (RFC 1321): the gateway ticket and the stored-password check.
class Md5
{
public:
    using Digest = std::array<uint8_t, 16>;

    static Digest digest(std::string_view data);
    // 32 lower-case hexadecimal digits.
    static std::string hexDigest(std::string_view data);
    // Two lower-case hexadecimal digits per byte, leading zeros kept.
    static std::string toHex(const uint8_t* data, size_t size);
};

} // namespace quillon
