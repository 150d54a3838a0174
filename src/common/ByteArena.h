#pragma once

#include <cstddef>
#include <string_view>

namespace quillon {

// A growable run of bytes for tens of megabytes of data read once and kept: its memory is not
// zero-filled before use and, where the system offers it, comes in huge pages, so that filling it from
// a file costs a few page faults instead of thousands.
class ByteArena
{
public:
    ByteArena() = default;
    ~ByteArena();
    ByteArena(ByteArena&& other) noexcept;
    ByteArena& operator=(ByteArena&& other) noexcept;
    ByteArena(const ByteArena&) = delete;
    ByteArena& operator=(const ByteArena&) = delete;

    size_t size() const { return m_size; }
    std::string_view view() const { return {m_data, m_size}; }
    void clear() { m_size = 0; }

    // Room for n more bytes at the end, to be written through the pointer and then committed.
    char* prepare(size_t n);
    void commit(size_t n) { m_size += n; }
    void append(std::string_view bytes);
    // Drops everything and starts again with room for capacity bytes.
    void reset(size_t capacity);

private:
    void grow(size_t capacity);

    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

} // namespace quillon
