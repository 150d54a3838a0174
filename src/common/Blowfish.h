#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

struct bf_key_st;

namespace quillon {

// Blowfish in ECB mode with the little-endian block convention of the program's files: each 8-byte
// block is two 32-bit halves read little-endian, the first four bytes being the left half.
class Blowfish
{
public:
    // Any key length; bytes beyond the 72nd do not count. An empty key acts as the one-byte key 0.
    explicit Blowfish(std::string_view key);
    ~Blowfish();
    Blowfish(Blowfish&&) noexcept;
    Blowfish& operator=(Blowfish&&) noexcept;

    static constexpr size_t kBlockSize = 8;
    static constexpr size_t kMaxKeyBytes = 72;

    // In place; false (data untouched) when the size is not a multiple of 8.
    bool encrypt(uint8_t* data, size_t size) const;
    bool decrypt(uint8_t* data, size_t size) const;

private:
    bool run(uint8_t* data, size_t size, bool encrypt) const;

    std::unique_ptr<bf_key_st> m_key;
};

} // namespace quillon
