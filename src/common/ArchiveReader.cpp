/*
 * Decodes integers, doubles, counts and strings by moving one position forward through a byte
 * view. Reads check their bytes with take() before moving, and larger values are built from
 * smaller reads, low half first. A string's length is consumed before its body is checked, so a
 * missing body fails with the position past the length. Views from skipString and readRaw point
 * into the caller's data, which must outlive them.
 */
#include "common/ArchiveReader.h"

#include "common/Cp1252.h"

#include <cstring>

namespace quillon {

bool ArchiveReader::take(size_t n)
{
    // Comparing with what is left, instead of adding n to the position, cannot overflow on a huge
    // length from the stream.
    if (m_failed || n > m_data.size() - m_pos) {
        m_failed = true;
        return false;
    }
    return true;
}

uint8_t ArchiveReader::readU8()
{
    if (!take(1))
        return 0;
    return static_cast<uint8_t>(m_data[m_pos++]);
}

uint16_t ArchiveReader::readU16()
{
    if (!take(2))
        return 0;
    uint16_t lo = static_cast<uint8_t>(m_data[m_pos]);
    uint16_t hi = static_cast<uint8_t>(m_data[m_pos + 1]);
    m_pos += 2;
    return static_cast<uint16_t>(lo | (hi << 8));
}

uint32_t ArchiveReader::readU32()
{
    // Checking all four bytes first keeps a short value from consuming its lower half.
    if (!take(4))
        return 0;
    uint32_t lo = readU16();
    uint32_t hi = readU16();
    return lo | (hi << 16);
}

double ArchiveReader::readF64()
{
    if (!take(8))
        return 0.0;
    uint64_t lo = readU32();
    uint64_t hi = readU32();
    uint64_t bits = lo | (hi << 32);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// A byte below 0xFF is the length; 0xFF leads to a 16-bit one, and 0xFFFF there to a 32-bit one.
// FF 2C 01 means 300, while FF FE FF 05 means five wide characters.
uint32_t ArchiveReader::readStringLength(bool& wide)
{
    wide = false;
    // The 0xFFFE marker may only come once; a second one is damage.
    for (int marker = 0; marker < 2; ++marker) {
        uint8_t b = readU8();
        if (b < 0xFF)
            return b;
        uint16_t w = readU16();
        if (w == 0xFFFE) {
            if (wide)
                break;
            wide = true;
            continue;
        }
        if (w < 0xFFFF)
            return w;
        return readU32();
    }
    m_failed = true;
    return 0;
}

std::string ArchiveReader::readString()
{
    bool wide = false;
    const std::string_view raw = skipString(wide);
    if (!wide)
        return std::string(raw);
    const size_t n = raw.size() / 2;
    std::u16string chars;
    chars.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        auto lo = static_cast<uint8_t>(raw[2 * i]);
        auto hi = static_cast<uint8_t>(raw[2 * i + 1]);
        chars.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    return Cp1252::fromUtf16(chars);
}

std::string_view ArchiveReader::skipString(bool& wide)
{
    const uint64_t n = readStringLength(wide);
    if (m_failed)
        return {};
    // Doubling in 64 bits keeps a 32-bit character count from wrapping.
    const uint64_t bytes = wide ? n * 2 : n;
    if (!take(bytes))
        return {};
    std::string_view raw = m_data.substr(m_pos, bytes);
    m_pos += bytes;
    return raw;
}

uint32_t ArchiveReader::readCount()
{
    uint16_t n = readU16();
    if (n != 0xFFFF)
        return n;
    return readU32();
}

std::string_view ArchiveReader::readRaw(size_t n)
{
    if (!take(n))
        return {};
    std::string_view v = m_data.substr(m_pos, n);
    m_pos += n;
    return v;
}

} // namespace quillon
