// The low-level Blowfish calls are deprecated in OpenSSL 3 but remain available without the legacy
// provider; the file formats need raw ECB blocks with their own byte order.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "common/Blowfish.h"

#include <openssl/blowfish.h>

#include <algorithm>

namespace quillon {

namespace {

// Reverses the bytes of each 32-bit half: OpenSSL reads the halves big-endian.
void swapHalves(uint8_t* block)
{
    std::reverse(block, block + 4);
    std::reverse(block + 4, block + 8);
}

} // namespace

Blowfish::Blowfish(std::string_view key) : m_key(std::make_unique<bf_key_st>())
{
    static const unsigned char zero = 0;
    const size_t length = std::min(key.size(), kMaxKeyBytes);
    const auto* bytes = length ? reinterpret_cast<const unsigned char*>(key.data()) : &zero;
    BF_set_key(m_key.get(), static_cast<int>(length ? length : 1), bytes);
}

Blowfish::~Blowfish() = default;
Blowfish::Blowfish(Blowfish&&) noexcept = default;
Blowfish& Blowfish::operator=(Blowfish&&) noexcept = default;

bool Blowfish::encrypt(uint8_t* data, size_t size) const
{
    return run(data, size, true);
}

bool Blowfish::decrypt(uint8_t* data, size_t size) const
{
    return run(data, size, false);
}

bool Blowfish::run(uint8_t* data, size_t size, bool encrypt) const
{
    if (size % kBlockSize != 0)
        return false;
    for (size_t i = 0; i < size; i += kBlockSize) {
        uint8_t* block = data + i;
        swapHalves(block);
        BF_ecb_encrypt(block, block, m_key.get(), encrypt ? BF_ENCRYPT : BF_DECRYPT);
        swapHalves(block);
    }
    return true;
}

} // namespace quillon
