#include "FakePhone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillon;

namespace {

const char* const kScript = "\xEF\xBB\xBF# a phone with two phonebooks\n"
                            "manufacturer=Nokia\n"
                            "model=6310i   # trailing comment\n"
                            "baud=9600, 115200\n"
                            "storage SM=(1-250)\n"
                            "storage ME=error\n"
                            "storage FD=plain-error\n"
                            "entry SM=1,\"3471234567\",129,\"Mario # Rossi\"\n"
                            "entry SM=2,\"+393331112222\",145,\"Lucia\"\n"
                            "entry SM=7,\"021234567\",129,\"Ufficio\"\n";

struct Case
{
    const char* name;
    const char* extra;                                         // script lines after kScript
    std::vector<std::pair<std::string, std::string>> exchange; // command, exact bytes sent back
};

const std::string kOk = "\r\nOK\r\n";
const std::string kMario = "\r\n+CPBR: 1,\"3471234567\",129,\"Mario # Rossi\"\r\n";
const std::string kLucia = "\r\n+CPBR: 2,\"+393331112222\",145,\"Lucia\"\r\n";
const std::string kUfficio = "\r\n+CPBR: 7,\"021234567\",129,\"Ufficio\"\r\n";

const Case kCases[] = {
    {"plain phone",
     "",
     {{"ATE0", kOk},
      {"AT+CGMI", "\r\nNokia\r\n" + kOk},
      {"at+cgmm", "\r\n6310i\r\n" + kOk},
      {"AT+CPBR=?", "\r\n+CPBR: (1-250),20,14\r\n" + kOk},
      {"AT+CPBR=1,250", kMario + kLucia + kUfficio + kOk},
      {"AT+CPBR=2,6", kLucia + kOk},
      {"AT+CPBR=7", kUfficio + kOk},
      {"AT+CPBR=9,3", "\r\nERROR\r\n"},
      {"ATD123", "\r\nERROR\r\n"},
      {"AT+CSCS?", "\r\nERROR\r\n"}}},
    {"phone at another speed ignores the first tries",
     "ignore-first=2\n",
     {{"ATE0", ""}, {"ATE0", ""}, {"ATE0", kOk}, {"ATE0", kOk}}},
    {"refused storages leave the selection alone",
     "",
     {{"AT+CPBS=\"ME\"", "\r\n+CME ERROR: 10\r\n"},
      {"AT+CPBS=\"FD\"", "\r\nERROR\r\n"},
      {"AT+CPBS=\"XX\"", "\r\nERROR\r\n"},
      {"AT+CPBR=1,1", kMario + kOk}}},
    {"selecting an empty storage",
     "storage ON=(1-5),40,16\n",
     {{"AT+CPBS=\"on\"", kOk}, {"AT+CPBR=?", "\r\n+CPBR: (1-5),40,16\r\n" + kOk}, {"AT+CPBR=1,5", kOk}}},
    {"echo goes before the answer",
     "echo=on\n",
     {{"ATE0", "ATE0\r" + kOk}, {"AT+CGMI", "AT+CGMI\r\r\nNokia\r\n" + kOk}}},
    {"unsolicited line comes once, before the next answer",
     "unsolicited=RING\nignore-first=1\n",
     {{"ATE0", ""}, {"ATE0", "\r\nRING\r\n" + kOk}, {"AT+CGMM", "\r\n6310i\r\n" + kOk}}},
    {"phone falls silent in the middle of a listing",
     "silent-after=2\n",
     {{"AT+CPBR=1,250", kMario + kLucia},
      {"AT+CPBR=7,7", kUfficio + kOk},
      {"AT+CGMI", "\r\nNokia\r\n" + kOk}}},
};

} // namespace

TEST(FakePhoneAnswers, ScriptedExchanges)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakePhone phone;
        std::string error;
        ASSERT_TRUE(phone.LoadScript(std::string(kScript) + c.extra, error)) << error;
        for (const auto& [command, answer] : c.exchange) {
            SCOPED_TRACE(command);
            EXPECT_EQ(phone.Answer(command), answer);
        }
        EXPECT_EQ(phone.CommandsSeen(), int(c.exchange.size()));
        EXPECT_EQ(phone.BaudRates(), (std::vector<int>{9600, 115200}));
    }
}

// The script holds names in UTF-8; the phone says its character set and lists the names in it.
TEST(FakePhoneAnswers, NamesGoInTheCharacterSetThePhoneSays)
{
    using namespace std::string_literals;
    const std::string entry = "entry SM=1,\"3471234567\",129,\"Agnès @£ € [Δ] Ж\"\n";
    const std::pair<const char*, std::string> cases[] = {
        {"GSM", "Agn\x04s \x00\x01 \x1B\x65 \x1B\x3C\x10\x1B\x3E ?"s},
        {"gsm", "Agn\x04s \x00\x01 \x1B\x65 \x1B\x3C\x10\x1B\x3E ?"s},
        {"UCS2", "00410067006E00E800730020004000A3002020AC0020005B0394005D00200416"},
        {"IRA", "Agn?s @? ? [?] ?"},
        {"8859-1", "Agn\xE8s @\xA3 ? [?] ?"},
        {"UTF-8", "Agnès @£ € [Δ] Ж"},
    };
    for (const auto& [set, name] : cases) {
        SCOPED_TRACE(set);
        FakePhone phone;
        std::string error;
        ASSERT_TRUE(phone.LoadScript(std::string("charset=") + set + "\nstorage SM=(1-9)\n" + entry, error))
            << error;
        EXPECT_EQ(phone.Answer("AT+CSCS?"), std::string("\r\n+CSCS: \"") + set + "\"\r\n" + kOk);
        EXPECT_EQ(phone.Answer("AT+CPBR=1,9"), "\r\n+CPBR: 1,\"3471234567\",129,\"" + name + "\"\r\n" + kOk);
    }
}

TEST(FakePhoneAnswers, CommandsEndAtCarriageReturnWhateverTheChunks)
{
    FakePhone phone;
    std::string error;
    ASSERT_TRUE(phone.LoadScript(kScript, error)) << error;
    // Bytes come as the line delivers them: split commands, stray LFs, empty lines.
    EXPECT_EQ(phone.Receive("AT"), "");
    EXPECT_EQ(phone.Receive("E0\r\nAT+C"), kOk);
    EXPECT_EQ(phone.Receive("\r\n"), "\r\nERROR\r\n");
    EXPECT_EQ(phone.Receive("\rAT+CG\nMI\rAT+CGMM\r"), "\r\nNokia\r\n" + kOk + "\r\n6310i\r\n" + kOk);
    EXPECT_EQ(phone.CommandsSeen(), 4);
}

TEST(FakePhoneScript, BadLinesAreNamed)
{
    const std::pair<const char*, const char*> bad[] = {
        {"model=x\nfrobnicate=1\n", "line 2: unknown key"},
        {"just words\n", "line 1: expected key=value"},
        {"baud=9600,fast\n", "line 1: bad rate"},
        {"ignore-first=-1\n", "line 1: bad count"},
        {"silent-after=many\n", "line 1: bad count"},
        {"echo=yes\n", "line 1: echo"},
        {"charset=\n", "line 1: charset"},
        {"storage SM=1-250\n", "line 1: storage"},
        {"storage SM=(1-9)\n\nentry ME=1,\"1\",129,\"A\"\n", "line 3: no storage line for ME"},
        {"answer=AT+CSQ\n", "line 1: answer wants COMMAND -> BYTES"},
        {"answer=AT+CSQ -> \\q\n", "line 1: answer: unknown escape \\q"},
        {"silent=maybe\n", "line 1: silent wants on or off"},
    };
    for (const auto& [script, reason] : bad) {
        SCOPED_TRACE(script);
        FakePhone phone;
        std::string error;
        EXPECT_FALSE(phone.LoadScript(script, error));
        EXPECT_TRUE(error.starts_with(reason)) << error;
    }
}
