#include "delivery/modem/AtReplyParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillon;
using Event = AtReplyParser::Event;
using Kind = Event::Kind;
using Status = AtReply::Status;

namespace {

Event Line(std::string text)
{
    return Event{Kind::Line, std::move(text), {}, Status::Ok, -1};
}
Event Final(std::string text, Status status = Status::Ok, int code = -1)
{
    return Event{Kind::Final, std::move(text), {}, status, code};
}
Event Own(std::string text, std::string pdu = {})
{
    return Event{Kind::Unsolicited, std::move(text), std::move(pdu), Status::Ok, -1};
}
Event Prompt()
{
    return Event{Kind::Prompt, {}, {}, Status::Ok, -1};
}

std::string Describe(const std::vector<Event>& events)
{
    static const char* const kinds[] = {"Line", "Final", "Prompt", "Unsolicited"};
    std::string out;
    for (const Event& e : events)
        out += std::string(kinds[int(e.kind)]) + "[" + e.text + "|" + e.pdu + "|" +
               std::to_string(int(e.status)) + "|" + std::to_string(e.code) + "] ";
    return out;
}

struct Case
{
    const char* what;
    // Empty: no command in progress.
    std::string command;
    std::string bytes;
    std::vector<Event> events;
};

const std::string cdsPdu = "07919471060040340006D60B911326880736F4111011719551401110117195714000";

const Case cases[] = {
    {"echo of the command is dropped", "ATE0", "ATE0\r\r\nOK\r\n", {Final("OK")}},
    {"information lines, then OK", "AT+CGMI", "\r\nNokia\r\n\r\nOK\r\n", {Line("Nokia"), Final("OK")}},
    {"bare line ends", "AT+CSQ", "\n+CSQ: 20,99\n\nOK\n", {Line("+CSQ: 20,99"), Final("OK")}},
    {"plain error", "AT+CSCA?", "\r\nERROR\r\n", {Final("ERROR", Status::Error)}},
    {"numeric +CME ERROR",
     "AT+CPIN?",
     "\r\n+CME ERROR: 10\r\n",
     {Final("+CME ERROR: 10", Status::CmeError, 10)}},
    {"numeric +CMS ERROR",
     "AT+CMGS=23",
     "\r\n+CMS ERROR: 331\r\n",
     {Final("+CMS ERROR: 331", Status::CmsError, 331)}},
    {"verbose +CME ERROR has no number",
     "AT+CPIN?",
     "\r\n+CME ERROR: SIM PIN required\r\n",
     {Final("+CME ERROR: SIM PIN required", Status::CmeError, -1)}},
    {"a dial final is an error", "AT+CMGS=23", "\r\nNO CARRIER\r\n", {Final("NO CARRIER", Status::Error)}},
    {"+CDS report in the middle of a reply, with its PDU line",
     "AT+CSQ",
     "\r\n+CSQ: 20,99\r\n\r\n+CDS: 25\r\n" + cdsPdu + "\r\n\r\nOK\r\n",
     {Line("+CSQ: 20,99"), Own("+CDS: 25", cdsPdu), Final("OK")}},
    {"+CDS in text mode is one line",
     "AT",
     "\r\n+CDS: 6,12,\"+393471234567\",145,\"25/01/01,10:00:00+04\",\"25/01/01,10:00:05+04\",0\r\n\r\nOK\r\n",
     {Own("+CDS: 6,12,\"+393471234567\",145,\"25/01/01,10:00:00+04\",\"25/01/01,10:00:05+04\",0"),
      Final("OK")}},
    {"+CMT takes two lines",
     "",
     "\r\n+CMT: ,24\r\n0791000000000000\r\n",
     {Own("+CMT: ,24", "0791000000000000")}},
    {"other lines of the modem's own",
     "AT+CGMM",
     "\r\nRING\r\n\r\n^RSSI: 17\r\n\r\nE173\r\n\r\n+CMTI: \"SM\",3\r\n\r\nOK\r\n",
     {Own("RING"), Own("^RSSI: 17"), Line("E173"), Own("+CMTI: \"SM\",3"), Final("OK")}},
    {"+CREG unasked is a change, asked it is the reply",
     "AT+CSQ",
     "\r\n+CREG: 1\r\n\r\n+CSQ: 9,99\r\n\r\nOK\r\n",
     {Own("+CREG: 1"), Line("+CSQ: 9,99"), Final("OK")}},
    {"+CREG asked", "AT+CREG?", "\r\n+CREG: 0,5\r\n\r\nOK\r\n", {Line("+CREG: 0,5"), Final("OK")}},
    {"chained commands each ask",
     "AT+CMEE=1;+CREG?",
     "\r\n+CREG: 0,1\r\n\r\nOK\r\n",
     {Line("+CREG: 0,1"), Final("OK")}},
    {"names compare without case",
     "at+csca?",
     "\r\n+CSCA: \"+393492000200\",145\r\n\r\nOK\r\n",
     {Line("+CSCA: \"+393492000200\",145"), Final("OK")}},
    {"without a command every line is the modem's own, a final is stray",
     "",
     "\r\nOK\r\n\r\n+CDSI: \"SR\",4\r\n\r\nlate line\r\n",
     {Own("+CDSI: \"SR\",4"), Own("late line")}},
    {"after the final, lines are the modem's own",
     "AT",
     "\r\nOK\r\n\r\n+CREG: 2\r\n",
     {Final("OK"), Own("+CREG: 2")}},
    {"a lone > is no prompt unless one is awaited", "AT", "\r\n> \r\nOK\r\n", {Line(">"), Final("OK")}},
    {"a line without its end waits", "AT+CGMI", "\r\nNok", {}},
};

void Prepare(AtReplyParser& parser, const Case& c)
{
    if (!c.command.empty())
        parser.BeginCommand(c.command);
}

} // namespace

TEST(AtReplyParser, TellsWhatEachLineIs)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AtReplyParser parser;
        Prepare(parser, c);
        const std::vector<Event> events = parser.Feed(c.bytes);
        EXPECT_EQ(events, c.events) << Describe(events);
    }
}

TEST(AtReplyParser, GivesTheSameEventsWhereverTheBytesAreCut)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            AtReplyParser parser;
            Prepare(parser, c);
            std::vector<Event> events = parser.Feed(c.bytes.substr(0, cut));
            for (Event& e : parser.Feed(c.bytes.substr(cut)))
                events.push_back(std::move(e));
            ASSERT_EQ(events, c.events) << "cut at " << cut << ": " << Describe(events);
        }
        AtReplyParser bytewise;
        Prepare(bytewise, c);
        std::vector<Event> events;
        for (char byte : c.bytes)
            for (Event& e : bytewise.Feed(std::string(1, byte)))
                events.push_back(std::move(e));
        EXPECT_EQ(events, c.events) << Describe(events);
    }
}

TEST(AtReplyParser, PromptDialogueOfCmgsWithEchoOn)
{
    const std::string hex = "0011000B916407281553F80000AA0AE8329BFD4697D9EC37";
    AtReplyParser parser;
    parser.BeginCommand("AT+CMGS=23");
    parser.ExpectPrompt();
    EXPECT_EQ(parser.Feed("AT+CMGS=23\r\r\n"), std::vector<Event>{});
    // The prompt ends no line: it is seen as soon as the ">" comes.
    EXPECT_EQ(parser.Feed(">"), std::vector<Event>{Prompt()});
    EXPECT_EQ(parser.Feed(" "), std::vector<Event>{});
    parser.ExpectEcho(hex);
    const std::vector<Event> events = parser.Feed(hex + "\x1A\r\n+CMGS: 7\r\n\r\nOK\r\n");
    EXPECT_EQ(events, (std::vector<Event>{Line("+CMGS: 7"), Final("OK")})) << Describe(events);
    EXPECT_FALSE(parser.CommandPending());
}

TEST(AtReplyParser, APromptAwaitedButRefusedEndsWithTheError)
{
    AtReplyParser parser;
    parser.BeginCommand("AT+CMGS=23");
    parser.ExpectPrompt();
    EXPECT_EQ(parser.Feed("\r\n+CMS ERROR: 304\r\n"),
              std::vector<Event>{Final("+CMS ERROR: 304", Status::CmsError, 304)});
    // Awaited no more: a later ">" is only text.
    parser.BeginCommand("AT");
    EXPECT_EQ(parser.Feed(">x\r\nOK\r\n"), (std::vector<Event>{Line(">x"), Final("OK")}));
}

TEST(AtReplyParser, AnAbandonedCommandsLateAnswerIsDropped)
{
    AtReplyParser parser;
    parser.BeginCommand("AT+COPS?");
    parser.Abandon();
    EXPECT_EQ(parser.Feed("\r\n+COPS: 0,0,\"I TIM\"\r\n\r\nOK\r\n"),
              std::vector<Event>{Own("+COPS: 0,0,\"I TIM\"")});
}

TEST(AtReplyParser, EndlessLinesAreCut)
{
    AtReplyParser parser;
    parser.BeginCommand("AT+CGMI");
    const std::vector<Event> events =
        parser.Feed(std::string(3 * AtReplyParser::kLongestLine, 'x') + "\r\nOK\r\n");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].text, std::string(AtReplyParser::kLongestLine, 'x'));
    EXPECT_EQ(events[1], Final("OK"));
}
