#include "common/Md5.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace quillon {

Md5::Digest Md5::digest(std::string_view data)
{
    Digest out{};
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &size, EVP_md5(), nullptr) != 1 ||
        size != out.size())
        throw std::runtime_error("MD5 digest unavailable");
    return out;
}

std::string Md5::hexDigest(std::string_view data)
{
    const Digest d = digest(data);
    return toHex(d.data(), d.size());
}

std::string Md5::toHex(const uint8_t* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 0x0F];
    }
    return out;
}

} // namespace quillon
