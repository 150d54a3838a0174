#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

// Little-endian archive stream: the layout every persistent record writes itself in.
class ArchiveWriter
{
public:
    void writeU8(uint8_t v) { m_bytes.push_back(static_cast<char>(v)); }
    void writeU16(uint16_t v);
    void writeU32(uint32_t v);
    void writeI32(int32_t v) { writeU32(static_cast<uint32_t>(v)); }
    void writeF64(double v);
    // Length prefix (1, 3 or 7 bytes), then the bytes without terminator.
    void writeString(std::string_view s);
    // List count: 16 bits, or 0xFFFF and 32 bits.
    void writeCount(uint32_t n);
    void writeRaw(std::string_view bytes) { m_bytes.append(bytes); }

    const std::string& bytes() const { return m_bytes; }
    std::string take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};

} // namespace quillon
