#include "RequestSplitter.h"

#include "common/HexDigit.h"

#include <algorithm>
#include <cctype>

namespace quillon {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string trimBlanks(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool sameName(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

std::vector<RequestSplitter::Captured> RequestSplitter::feed(const char* data, size_t size)
{
    std::vector<Captured> done;
    const char* end = data + size;
    while (data < end && m_state != State::Lost) {
        switch (m_state) {
        case State::Head: {
            // Blank lines before a request line are allowed, and are no part of the request.
            if (m_current.head.empty()) {
                while (data < end && (*data == '\r' || *data == '\n'))
                    ++data;
                if (data == end)
                    break;
            }
            const size_t before = m_current.head.size();
            const size_t take = std::min<size_t>(end - data, kHeadLimit + 4 - before);
            m_current.head.append(data, take);
            // The head ends at the first empty line, CRLF or bare LF.
            const size_t from = before < 3 ? 0 : before - 3;
            size_t stop = std::string::npos;
            for (size_t i = from; i + 1 < m_current.head.size(); ++i) {
                if (m_current.head[i] != '\n')
                    continue;
                if (m_current.head[i + 1] == '\n') {
                    stop = i + 2;
                    break;
                }
                if (m_current.head[i + 1] == '\r' && i + 2 < m_current.head.size() &&
                    m_current.head[i + 2] == '\n') {
                    stop = i + 3;
                    break;
                }
            }
            if (stop == std::string::npos) {
                data += take;
                if (m_current.head.size() > kHeadLimit)
                    m_state = State::Lost;
                break;
            }
            data += stop - before;
            m_current.head.resize(stop);
            headDone(done);
            break;
        }
        case State::Body: {
            const size_t take = std::min<size_t>(end - data, m_remaining);
            if (m_current.body.size() < kBodyLimit)
                m_current.body.append(data, std::min(take, kBodyLimit - m_current.body.size()));
            data += take;
            m_remaining -= take;
            if (m_remaining == 0)
                finish(done);
            break;
        }
        case State::ChunkSize: {
            if (!takeLine(data, end))
                break;
            const std::string size = trimBlanks(m_line.substr(0, m_line.find(';')));
            m_line.clear();
            size_t value = 0;
            bool valid = !size.empty() && size.size() <= 15;
            for (char c : size) {
                const int digit = hexDigitValue(c);
                valid = valid && digit >= 0;
                value = value * 16 + static_cast<size_t>(digit < 0 ? 0 : digit);
            }
            if (!valid) {
                m_state = State::Lost;
                break;
            }
            m_remaining = value;
            m_state = value == 0 ? State::Trailers : State::ChunkData;
            break;
        }
        case State::ChunkData: {
            const size_t take = std::min<size_t>(end - data, m_remaining);
            if (m_current.body.size() < kBodyLimit)
                m_current.body.append(data, std::min(take, kBodyLimit - m_current.body.size()));
            data += take;
            m_remaining -= take;
            if (m_remaining == 0)
                m_state = State::ChunkEnd;
            break;
        }
        case State::ChunkEnd:
            if (takeLine(data, end)) {
                m_line.clear();
                m_state = State::ChunkSize;
            }
            break;
        case State::Trailers:
            if (takeLine(data, end)) {
                const bool last = m_line.empty();
                m_line.clear();
                if (last)
                    finish(done);
            }
            break;
        case State::Lost:
            break;
        }
    }
    return done;
}

bool RequestSplitter::takeLine(const char*& data, const char* end)
{
    const char* lf = std::find(data, end, '\n');
    m_line.append(data, lf);
    data = lf == end ? end : lf + 1;
    if (m_line.size() > kHeadLimit) {
        m_state = State::Lost;
        return false;
    }
    if (lf == end)
        return false;
    if (!m_line.empty() && m_line.back() == '\r')
        m_line.pop_back();
    return true;
}

void RequestSplitter::headDone(std::vector<Captured>& done)
{
    bool chunked = false;
    size_t length = 0;
    for (const auto& [name, value] : headerFields(m_current.head)) {
        if (sameName(name, "Transfer-Encoding") && lower(value).find("chunked") != std::string::npos) {
            chunked = true;
        } else if (sameName(name, "Content-Length")) {
            length = 0;
            for (char c : value) {
                if (c < '0' || c > '9' || length > (size_t{1} << 50)) {
                    m_state = State::Lost;
                    return;
                }
                length = length * 10 + static_cast<size_t>(c - '0');
            }
        }
    }
    if (chunked) {
        m_state = State::ChunkSize;
    } else if (length > 0) {
        m_remaining = length;
        m_state = State::Body;
    } else {
        finish(done);
    }
}

void RequestSplitter::finish(std::vector<Captured>& done)
{
    done.push_back(std::move(m_current));
    m_current = {};
    m_state = State::Head;
}

std::string RequestSplitter::requestLine(const std::string& head)
{
    const size_t lf = head.find('\n');
    std::string line = head.substr(0, lf);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // Drop the version: what stays is compared with the method and target the server parsed.
    const size_t space = line.rfind(' ');
    if (space != std::string::npos && line.compare(space + 1, 5, "HTTP/") == 0)
        line.resize(space);
    return line;
}

std::vector<std::pair<std::string, std::string>> RequestSplitter::headerFields(const std::string& head)
{
    std::vector<std::pair<std::string, std::string>> fields;
    size_t start = head.find('\n');
    while (start != std::string::npos && start + 1 < head.size()) {
        ++start;
        size_t lf = head.find('\n', start);
        std::string line = head.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        start = lf;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            break;
        if (isBlank(line[0])) {
            if (!fields.empty()) {
                std::string& value = fields.back().second;
                value += (value.empty() ? "" : " ") + trimBlanks(line);
            }
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            continue;
        fields.emplace_back(line.substr(0, colon), trimBlanks(line.substr(colon + 1)));
    }
    return fields;
}

} // namespace quillon
