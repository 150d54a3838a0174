#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace quillon {

// Cuts the bytes a client sends on one connection into its requests, each as it came: the head (request
// line and header lines, up to the blank line) and the body (after its chunked framing, when it had one).
// The HTTP server parses the same bytes for itself, but hands out header values decoded and sorted; a
// test that checks what a client sent needs them untouched.
class RequestSplitter
{
public:
    struct Captured
    {
        std::string head; // from the request line to the blank line that ends the head, included
        std::string body;
    };
    static constexpr size_t kHeadLimit = size_t{64} << 10;
    static constexpr size_t kBodyLimit = size_t{16} << 20; // bytes kept of a longer body

    // Takes the next bytes; returns the requests they complete. After bytes it cannot frame (a head over
    // kHeadLimit, a bad chunk size) it returns nothing more: the server refuses those anyway.
    std::vector<Captured> feed(const char* data, size_t size);
    bool lost() const { return m_state == State::Lost; }

    // "METHOD TARGET" of a head.
    static std::string requestLine(const std::string& head);
    // The header fields of a head in the order sent, names as written, values without the blanks around
    // them (a folded line continues the value before it, after one space).
    static std::vector<std::pair<std::string, std::string>> headerFields(const std::string& head);

private:
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Lost };
    void headDone(std::vector<Captured>& done);
    void finish(std::vector<Captured>& done);
    // Adds bytes to m_line up to a line break; true once the line is whole (break removed).
    bool takeLine(const char*& data, const char* end);

    State m_state = State::Head;
    Captured m_current;
    std::string m_line;
    size_t m_remaining = 0;
};

} // namespace quillon
