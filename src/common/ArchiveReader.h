#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

// Reads the little-endian archive layout from memory. It never reads outside its data: a short or
// damaged stream sets a sticky failure, after which every read yields zero or an empty string.
class ArchiveReader
{
public:
    explicit ArchiveReader(std::string_view data) : m_data(data) {}

    uint8_t readU8();
    uint16_t readU16();
    uint32_t readU32();
    int32_t readI32() { return static_cast<int32_t>(readU32()); }
    double readF64();
    // Byte string; the 16-bit-character form is converted to Windows-1252.
    std::string readString();
    // Passes over a string without building it; its bytes as stored (two per character when wide).
    std::string_view skipString(bool& wide);
    uint32_t readCount();
    std::string_view readRaw(size_t n);

    bool ok() const { return !m_failed; }
    bool atEnd() const { return m_pos >= m_data.size(); }
    size_t position() const { return m_pos; }
    size_t remaining() const { return m_failed ? 0 : m_data.size() - m_pos; }
    void fail() { m_failed = true; }

private:
    bool take(size_t n);
    uint32_t readStringLength(bool& wide);

    std::string_view m_data;
    size_t m_pos = 0;
    bool m_failed = false;
};

} // namespace quillon
