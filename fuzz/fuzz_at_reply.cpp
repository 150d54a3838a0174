// A modem's bytes as the AT channel hands them to its parser: the first byte picks the command in
// progress, whether the AT+CMGS prompt is awaited and where the bytes are cut. The events must be the
// same wherever the bytes are cut, lines must stay lines (no line end inside, no more than the longest
// line), and every final result that is not OK must have a reason in words.
#include "FuzzSupport.h"

#include "delivery/modem/AtReplyParser.h"
#include "delivery/modem/ModemErrorText.h"

using namespace quillon;

namespace {

using Event = AtReplyParser::Event;

const char* const commands[] = {"",           "ATE0",     "AT+CSQ",           "AT+CREG?",
                                "AT+CMGS=23", "AT+CPIN?", "AT+CMEE=1;+CREG?", "AT+CMGR=1"};

AtReplyParser Prepared(uint8_t mode)
{
    AtReplyParser parser;
    const char* command = commands[mode % std::size(commands)];
    if (*command)
        parser.BeginCommand(command);
    if (mode & 0x08)
        parser.ExpectPrompt();
    return parser;
}

std::vector<Event> InPieces(uint8_t mode, std::string_view bytes, size_t piece)
{
    AtReplyParser parser = Prepared(mode);
    std::vector<Event> events;
    for (size_t at = 0; at < bytes.size(); at += piece)
        for (Event& e : parser.Feed(bytes.substr(at, piece)))
            events.push_back(std::move(e));
    return events;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Input input(data, size);
    AtReplyParser whole = Prepared(input.mode);
    const std::vector<Event> events = whole.Feed(input.rest);

    const size_t piece = 1 + (input.mode >> 4);
    fuzz::Require(InPieces(input.mode, input.rest, piece) == events,
                  "events depend on where the bytes are cut");

    AtReply reply;
    for (const Event& e : events) {
        for (const std::string* text : {&e.text, &e.pdu}) {
            fuzz::Require(text->size() <= AtReplyParser::kLongestLine, "a line longer than the longest");
            fuzz::Require(text->find_first_of("\r\n") == std::string::npos, "a line end inside a line");
        }
        if (e.kind == Event::Kind::Line)
            reply.lines.push_back(e.text);
        if (e.kind == Event::Kind::Final) {
            fuzz::Require(e.code >= -1, "a negative error code");
            reply.status = e.status;
            reply.code = e.code;
            if (e.status != AtReply::Status::Ok)
                fuzz::Require(!ModemErrorText::Of(reply).text.empty(), "a refusal without a reason");
        }
    }
    (void)reply.Value("+CMGS");
    (void)reply.Value("+CREG");
    return 0;
}
