#include "AtReplyParser.h"

#include <algorithm>
#include <cctype>

namespace quillon {

namespace {

using Status = AtReply::Status;

std::string_view Trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string Upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// An echo compares without case and without the Ctrl-Z / ESC that ended it.
std::string EchoForm(std::string_view text)
{
    while (!text.empty() && (text.back() == '\x1A' || text.back() == '\x1B'))
        text.remove_suffix(1);
    return Upper(Trimmed(text));
}

// "+CREG" of "+CREG: 0,1"; empty when the line does not start with a "+NAME:" or "^NAME:".
std::string_view NameOf(std::string_view line)
{
    if (line.empty() || (line[0] != '+' && line[0] != '^'))
        return {};
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon < 2)
        return {};
    return line.substr(0, colon);
}

// A code after "+CME ERROR:", or -1 when the modem gave a text (AT+CMEE=2) or nothing.
int CodeAfter(std::string_view rest)
{
    rest = Trimmed(rest);
    if (rest.empty() || rest.size() > 6)
        return -1;
    int code = 0;
    for (char c : rest) {
        if (c < '0' || c > '9')
            return -1;
        code = code * 10 + (c - '0');
    }
    return code;
}

bool FinalOf(std::string_view line, Status& status, int& code)
{
    code = -1;
    static constexpr std::string_view dialFinals[] = {"ERROR",
                                                      "NO CARRIER",
                                                      "BUSY",
                                                      "NO ANSWER",
                                                      "NO DIALTONE",
                                                      "NO DIAL TONE",
                                                      "COMMAND NOT SUPPORT",
                                                      "TOO MANY PARAMETERS"};
    if (line == "OK") {
        status = Status::Ok;
        return true;
    }
    if (std::find(std::begin(dialFinals), std::end(dialFinals), line) != std::end(dialFinals)) {
        status = Status::Error;
        return true;
    }
    struct Coded
    {
        std::string_view head;
        Status status;
    };
    for (const Coded& coded :
         {Coded{"+CME ERROR:", Status::CmeError}, Coded{"+CMS ERROR:", Status::CmsError}}) {
        if (line.starts_with(coded.head)) {
            status = coded.status;
            code = CodeAfter(line.substr(coded.head.size()));
            return true;
        }
    }
    return false;
}

// Results of two lines: the header, then the PDU (or a text-mode body). +CDS has a second line only in
// PDU mode, where its header holds just the length.
bool StartsTwoLines(std::string_view line, std::string_view name)
{
    if (name == "+CMT" || name == "+CBM")
        return true;
    if (name != "+CDS")
        return false;
    const std::string_view rest = Trimmed(line.substr(name.size() + 1));
    return !rest.empty() &&
           std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

void AtReplyParser::BeginCommand(std::string_view command)
{
    m_pending = true;
    m_expectPrompt = false;
    m_echo = EchoForm(command);
    m_asked.clear();
    std::string_view rest = Trimmed(command);
    if (rest.size() >= 2 && Upper(rest.substr(0, 2)) == "AT")
        rest.remove_prefix(2);
    // Commands may be chained: AT+CMEE=1;+CREG?
    while (!rest.empty()) {
        const size_t end = std::min(rest.find(';'), rest.size());
        const std::string_view piece = Trimmed(rest.substr(0, end));
        if (!piece.empty() && (piece[0] == '+' || piece[0] == '^')) {
            const size_t nameEnd = std::min(piece.find_first_of("=?"), piece.size());
            m_asked.push_back(Upper(piece.substr(0, nameEnd)));
        }
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
}

void AtReplyParser::ExpectPrompt()
{
    m_expectPrompt = true;
}

void AtReplyParser::ExpectEcho(std::string_view text)
{
    m_echo = EchoForm(text);
}

void AtReplyParser::Abandon()
{
    m_pending = false;
    m_expectPrompt = false;
    m_echo.clear();
    m_asked.clear();
}

bool AtReplyParser::IsAsked(std::string_view name) const
{
    const std::string upper = Upper(name);
    return std::find(m_asked.begin(), m_asked.end(), upper) != m_asked.end();
}

std::vector<AtReplyParser::Event> AtReplyParser::Feed(std::string_view bytes)
{
    std::vector<Event> events;
    for (char c : bytes) {
        if (c == '\r' || c == '\n') {
            EndLine(events);
            m_line.clear();
            continue;
        }
        if (m_line.size() < kLongestLine)
            m_line += c;
        // The prompt ends no line: it is seen as soon as it comes.
        if (c == '>' && m_expectPrompt && m_header.empty() && Trimmed(m_line) == ">") {
            events.push_back(Event{Event::Kind::Prompt, {}, {}, Status::Ok, -1});
            m_expectPrompt = false;
            m_line.clear();
        }
    }
    return events;
}

void AtReplyParser::EndLine(std::vector<Event>& events)
{
    const std::string_view line = Trimmed(m_line);
    if (line.empty())
        return;
    if (!m_header.empty()) {
        events.push_back(
            Event{Event::Kind::Unsolicited, std::move(m_header), std::string(line), Status::Ok, -1});
        m_header.clear();
        return;
    }
    if (m_pending && !m_echo.empty() && EchoForm(line) == m_echo) {
        m_echo.clear();
        return;
    }
    Status status;
    int code;
    if (FinalOf(line, status, code)) {
        if (m_pending)
            events.push_back(Event{Event::Kind::Final, std::string(line), {}, status, code});
        Abandon();
        return;
    }
    const std::string_view name = NameOf(line);
    const bool own = !m_pending || line == "RING" || (!name.empty() && !IsAsked(name));
    if (!own) {
        events.push_back(Event{Event::Kind::Line, std::string(line), {}, Status::Ok, -1});
        return;
    }
    if (!name.empty() && StartsTwoLines(line, name)) {
        m_header = std::string(line);
        return;
    }
    events.push_back(Event{Event::Kind::Unsolicited, std::string(line), {}, Status::Ok, -1});
}

} // namespace quillon
