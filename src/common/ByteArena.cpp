#include "common/ByteArena.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace quillon {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

char* allocate(size_t capacity)
{
#ifdef __linux__
    if (capacity >= kHugePage) {
        void* p = nullptr;
        const size_t rounded = (capacity + kHugePage - 1) / kHugePage * kHugePage;
        if (::posix_memalign(&p, kHugePage, rounded) != 0)
            return nullptr;
        ::madvise(p, rounded, MADV_HUGEPAGE); // a hint: without huge pages it works all the same
        return static_cast<char*>(p);
    }
#endif
    return static_cast<char*>(std::malloc(std::max<size_t>(capacity, 1)));
}

} // namespace

ByteArena::~ByteArena()
{
    std::free(m_data);
}

ByteArena::ByteArena(ByteArena&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0))
{
}

ByteArena& ByteArena::operator=(ByteArena&& other) noexcept
{
    if (this != &other) {
        std::free(m_data);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

void ByteArena::grow(size_t capacity)
{
    char* data = allocate(capacity);
    if (!data)
        throw std::bad_alloc();
    if (m_size > 0)
        std::memcpy(data, m_data, m_size);
    std::free(m_data);
    m_data = data;
    m_capacity = capacity;
}

void ByteArena::reset(size_t capacity)
{
    m_size = 0;
    if (capacity > m_capacity)
        grow(capacity);
}

char* ByteArena::prepare(size_t n)
{
    if (m_capacity - m_size < n)
        grow(std::max(m_size + n, m_capacity + m_capacity / 2));
    return m_data + m_size;
}

void ByteArena::append(std::string_view bytes)
{
    if (bytes.empty())
        return;
    std::memcpy(prepare(bytes.size()), bytes.data(), bytes.size());
    commit(bytes.size());
}

} // namespace quillon
