#include "common/SealedSecret.h"

#include "common/Blowfish.h"
#include "common/MachineId.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace quillon::SealedSecret {

namespace {

constexpr std::string_view kMark = "\x01QS1:";

// The key schedule is costly and every record of a large archive may hold a secret: build it once
// per machine number (tests change the number).
std::shared_ptr<const Blowfish> cipher()
{
    static std::mutex mutex;
    static uint32_t cachedFor = 0;
    static std::shared_ptr<const Blowfish> cached;
    const uint32_t machine = MachineId::number();
    std::lock_guard lock(mutex);
    if (!cached || cachedFor != machine) {
        cached = std::make_shared<const Blowfish>(std::string(QUILLON_PASSWORD_KEY) + std::to_string(machine));
        cachedFor = machine;
    }
    return cached;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool IsSealed(const std::string& stored)
{
    return stored.compare(0, kMark.size(), kMark) == 0;
}

std::string Seal(const std::string& secret)
{
    if (secret.empty())
        return {};
    // The secret, a zero byte, zero padding to whole blocks.
    std::vector<uint8_t> bytes(secret.begin(), secret.end());
    bytes.push_back(0);
    bytes.resize((bytes.size() + Blowfish::kBlockSize - 1) / Blowfish::kBlockSize * Blowfish::kBlockSize, 0);
    cipher()->encrypt(bytes.data(), bytes.size());
    static const char kHex[] = "0123456789ABCDEF";
    std::string out(kMark);
    for (uint8_t b : bytes) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    }
    return out;
}

std::string Open(const std::string& stored)
{
    if (!IsSealed(stored))
        return stored;
    const std::string_view hex = std::string_view(stored).substr(kMark.size());
    if (hex.empty() || hex.size() % (2 * Blowfish::kBlockSize) != 0)
        return {};
    std::vector<uint8_t> bytes(hex.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int hi = hexValue(hex[2 * i]), lo = hexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return {};
        bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    cipher()->decrypt(bytes.data(), bytes.size());
    // A right key leaves the secret, a zero and only zeros after it.
    size_t end = 0;
    while (end < bytes.size() && bytes[end] != 0)
        ++end;
    if (end == bytes.size() || end < bytes.size() - Blowfish::kBlockSize)
        return {};
    for (size_t i = end; i < bytes.size(); ++i)
        if (bytes[i] != 0)
            return {};
    return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

} // namespace quillon::SealedSecret
