/*
 * Appends values to a byte string, low byte first, in the layout ArchiveReader decodes.
 */
#include "common/ArchiveWriter.h"

#include <cstring>

namespace quillon {

void ArchiveWriter::writeU16(uint16_t v)
{
    writeU8(static_cast<uint8_t>(v));
    writeU8(static_cast<uint8_t>(v >> 8));
}

void ArchiveWriter::writeU32(uint32_t v)
{
    writeU16(static_cast<uint16_t>(v));
    writeU16(static_cast<uint16_t>(v >> 16));
}

void ArchiveWriter::writeF64(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    writeU32(static_cast<uint32_t>(bits));
    writeU32(static_cast<uint32_t>(bits >> 32));
}

// Lengths that would look like a marker take the next longer form: 254 is FE, 255 is FF FF 00, and
// 65534, the reader's wide marker, becomes FF FF FF FE FF 00 00.
void ArchiveWriter::writeString(std::string_view s)
{
    const size_t n = s.size();
    if (n < 0xFF) {
        writeU8(static_cast<uint8_t>(n));
    } else if (n < 0xFFFE) {
        writeU8(0xFF);
        writeU16(static_cast<uint16_t>(n));
    } else {
        writeU8(0xFF);
        writeU16(0xFFFF);
        writeU32(static_cast<uint32_t>(n));
    }
    m_bytes.append(s);
}

void ArchiveWriter::writeCount(uint32_t n)
{
    // 65535 itself needs the long form, since 0xFFFF announces a 32-bit count.
    if (n < 0xFFFF) {
        writeU16(static_cast<uint16_t>(n));
    } else {
        writeU16(0xFFFF);
        writeU32(n);
    }
}

} // namespace quillon
