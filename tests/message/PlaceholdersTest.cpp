/*
 * Checks case-insensitive search and replacement, then the expansion of placeholders from a
 * record, then the measuring of an expansion's length without carrying it out. The expansion tests
 * start from record(), change a field or two where needed and compare whole strings. The order of
 * the replacement steps is part of the expected results: a value put in early is searched again by
 * later steps, except for the login and password words. The random source is shared state, so
 * ScriptedRandom swaps it during a test and puts the earlier one back.
 */
#include "RomeTime.h"

#include "message/ExpansionLength.h"
#include "message/Placeholders.h"
#include "message/SmsRecord.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quillon;
using quillon::test::romeTime;

namespace {

// Installs a scripted random source for one test and counts the draws.
class ScriptedRandom
{
public:
    // The source captures this, so the object must stay at one address and outlive the expansions
    // that may draw from it. Values start over once used up, and an empty list gives 0.
    explicit ScriptedRandom(std::vector<int> values) : m_values(std::move(values))
    {
        m_previous = Placeholders::SetRandomSource([this] {
            // The draw count doubles as the index: with three values the fourth draw gives the
            // first again. The check for an empty list comes first because a remainder by zero is
            // undefined.
            const int v = m_values.empty() ? 0 : m_values[m_draws % m_values.size()];
            ++m_draws;
            return v;
        });
    }
    // Puts back what the constructor received. Without this, a later test that uses the built-in
    // source would call a lambda whose object is gone.
    ~ScriptedRandom() { Placeholders::SetRandomSource(std::move(m_previous)); }
    int draws() const { return m_draws; }

private:
    std::vector<int> m_values;
    int m_draws = 0;
    Placeholders::RandomSource m_previous;
};

// Recipient and sender differ in name, number and both prefixes, so a value taken from the wrong
// one shows. Day, month and minute have a single digit, which makes missing zero padding visible.
SmsRecord record()
{
    SmsRecord m;
    m.recipient.numero = "1234567";
    m.recipient.intpref = "39";
    m.recipient.oppref = "347";
    m.recipient.nome = "Mario";
    m.recipient.cognome = "Rossi";
    m.recipient.descrizione = "ufficio";
    m.recipient.email = "mario@example.org";
    m.login = "utente";
    m.password = "segreto";
    m.sender.nome = "Luca";
    m.sender.numero = "7654321";
    m.sender.intpref = "41";
    m.sender.oppref = "333";
    m.time = romeTime(2001, 3, 5, 14, 7);
    return m;
}

} // namespace

// The search goes on after the text just put in: "aaa" with "aa" gives "ba" because one "a" is
// left over, and "x" can grow to "xx" without looping. An empty pattern matches nothing and
// returns 0.
TEST(ReplaceIgnoringCase, ReplacesWithoutOverlapOrRescan)
{
    struct Case
    {
        std::string subject;
        std::string pattern;
        std::string replacement;
        bool all;
        std::string result;
        int count;
    };
    const Case cases[] = {
        {"AbC abc aBc", "ABC", "-", true, "- - -", 3},
        {"AbC abc aBc", "abc", "-", false, "- abc aBc", 1},
        {"aaaa", "aa", "b", true, "bb", 2},
        {"aaa", "aa", "b", true, "ba", 1},
        {"x x", "x", "xx", true, "xx xx", 2},
        {"<name><name>", "<name>", "<name>!", true, "<name>!<name>!", 2},
        {"nothing here", "<name>", "Mario", true, "nothing here", 0},
        {"text", "", "x", true, "text", 0},
        {"", "a", "x", true, "", 0},
        // Only A to Z fold: accented letters are compared as they are.
        {"\xC9t\xE9", "\xE9T\xE9", "x", true, "\xC9t\xE9", 0},
        {"\xE9T\xE9", "\xE9t\xE9", "x", true, "x", 1},
        {"[AT]", "[at]", "", true, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject + " / " + c.pattern);
        std::string s = c.subject;
        EXPECT_EQ(ReplaceIgnoringCase(s, c.pattern, c.replacement, c.all), c.count);
        EXPECT_EQ(s, c.result);
    }
}

// A start beyond the end finds nothing and a negative one counts as 0. The result is a position in
// the whole text, not a distance from the start: "abc" sought from 1 in "abcABC" is at 3.
TEST(FindIgnoringCase, FindsAtOrAfterStart)
{
    EXPECT_EQ(FindIgnoringCase("Hello World", "WORLD", 0), 6);
    EXPECT_EQ(FindIgnoringCase("Hello World", "world", 6), 6);
    EXPECT_EQ(FindIgnoringCase("Hello World", "world", 7), -1);
    EXPECT_EQ(FindIgnoringCase("abcABC", "abc", 1), 3);
    EXPECT_EQ(FindIgnoringCase("abc", "abcd", 0), -1);
    EXPECT_EQ(FindIgnoringCase("abc", "c", 99), -1);
    EXPECT_EQ(FindIgnoringCase("abc", "A", -5), 0);
    EXPECT_EQ(FindIgnoringCase("", "a", 0), -1);
}

// The numbers after the template are the part, the count of parts and the characters left, so 3,
// 12 and -5 give "3/12" and "-5". Unknown words and empty brackets stay, while a known word nested
// in them is still replaced.
TEST(Expand, ReplacesEveryPlaceholderInAnyCase)
{
    const SmsRecord m = record();
    struct Case
    {
        std::string tmpl;
        std::string result;
    };
    const Case cases[] = {
        {"<number>|<intpref>|<oppref>|<name>|<surname>|<description>", "1234567|39|347|Mario|Rossi|ufficio"},
        {"<login>|<password>|<sender>|<sendernum>|<senderintpref>|<senderoppref>|<email>",
         "utente|segreto|Luca|7654321|41|333|mario@example.org"},
        {"<chleft>|<nofsms>|<subsms>", "-5|12|3"},
        {"<NUMBER> <Number> <nUmBeR>", "1234567 1234567 1234567"},
        {"Ciao <name> <name>", "Ciao Mario Mario"},
        {"<subsms>/<nofsms> ", "3/12 "},
        {"<day>/<month>/<longyear> <hour>:<minute> <year>", "05/03/2001 14:07 01"},
        {"<foo> <name <name>> <>", "<foo> <name Mario> <>"},
        {"no placeholders at all", "no placeholders at all"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tmpl);
        EXPECT_EQ(m.Expand(c.tmpl, 3, 12, -5), c.result);
    }
}

TEST(Expand, LaterStepsSearchWhatEarlierStepsPut)
{
    SmsRecord m = record();
    // The name holds "<email>", which a later step replaces...
    m.recipient.nome = "<email>";
    EXPECT_EQ(m.Expand("<name>", 1, 1, 0), "mario@example.org");
    // ...but an e-mail holding "<name>" comes after the name step and stays as it is.
    m.recipient.nome = "Mario";
    // The "<subsms>" step runs after the e-mail step, so that half of the address still becomes 4.
    m.recipient.email = "<name>@<subsms>";
    EXPECT_EQ(m.Expand("<email>", 4, 9, 0), "<name>@4");
    // The text of ExpandWithText comes last of all and is never expanded.
    EXPECT_EQ(m.ExpandWithText("<name>: <TEXT> <text>", 1, 1, "<name> <text>", 0),
              "Mario: <name> <text> <name> <text>");
}

// A value put in place of one word may itself hold "<login>" or "<password>": the secret must never
// follow it to the recipient or the gateway. Only the template's own words get the login and password.
TEST(Expand, ValuesNeverBringInTheLoginOrPassword)
{
    struct Case
    {
        const char* what;
        std::function<void(SmsRecord&)> change;
        std::string tmpl;
        std::string text; // for "<text>"
        std::string result;
    };
    const Case cases[] = {
        {"name", [](SmsRecord& m) { m.recipient.nome = "<password>"; }, "Ciao <name>, ", "",
         "Ciao <password>, "},
        {"name", [](SmsRecord& m) { m.recipient.nome = "<login>"; }, "<name>", "", "<login>"},
        {"surname", [](SmsRecord& m) { m.recipient.cognome = "<PASSWORD>"; }, "<surname>!", "",
         "<PASSWORD>!"},
        {"description", [](SmsRecord& m) { m.recipient.descrizione = "casa <login> e <Password>"; },
         "<description>", "", "casa <login> e <Password>"},
        {"number", [](SmsRecord& m) { m.recipient.numero = "<password>"; }, "+<intpref><oppref><number>", "",
         "+39347<password>"},
        {"prefixes",
         [](SmsRecord& m) {
             m.recipient.intpref = "<pass";
             m.recipient.oppref = "word>";
         },
         "<intpref><oppref>", "", "<password>"},
        {"name joined to the template", [](SmsRecord& m) { m.recipient.nome = "<pass"; }, "<name>word>", "",
         "<password>"},
        {"login", [](SmsRecord& m) { m.login = "<password>"; }, "<login>", "", "<password>"},
        {"text", [](SmsRecord&) {}, "<text>", "la <password> e <login>", "la <password> e <login>"},
        // The template's own words still get the secrets, next to a value holding them.
        {"form field", [](SmsRecord& m) { m.recipient.nome = "<password>"; },
         "data=<text>&n=<name>&id=<LOGIN>&pwd=<password>", "<password>",
         "data=<password>&n=<password>&id=utente&pwd=segreto"},
        // Every other word is still searched in the values before it.
        {"name holding the sender", [](SmsRecord& m) { m.recipient.nome = "<sender> <day>"; }, "<name>", "",
         "Luca 05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " / " + c.tmpl);
        // Each row alters the record, so it needs a fresh one.
        SmsRecord m = record();
        c.change(m);
        EXPECT_EQ(m.ExpandWithText(c.tmpl, 1, 1, c.text, 0), c.result);
        // No row with an empty text has "<text>" in its template, so Expand must give the same
        // result there.
        if (c.text.empty()) {
            EXPECT_EQ(m.Expand(c.tmpl, 1, 1, 0), c.result);
        }
    }
}

TEST(Expand, RandomNumberOnlyWhenAskedForAndOncePerExpansion)
{
    const SmsRecord m = record();
    // The expected results are the draws divided by 32767, with seven decimals: 16383 gives
    // 0.4999847 and 32767 gives exactly 1.
    ScriptedRandom random({16383, 32767, 0});
    EXPECT_EQ(m.Expand("<name> <sendernum> <day>", 1, 1, 0), "Mario 7654321 05");
    EXPECT_EQ(m.ExpandWithText("<text>", 1, 1, "<rand>", 0), "<rand>");
    EXPECT_EQ(random.draws(), 0);
    // Both words share a single draw, so they show the same number.
    EXPECT_EQ(m.Expand("<rand> <RAND>", 1, 1, 0), "0.4999847 0.4999847");
    EXPECT_EQ(random.draws(), 1);
    EXPECT_EQ(m.Expand("<rand>", 1, 1, 0), "1.0000000");
    EXPECT_EQ(m.Expand("<rand>", 1, 1, 0), "0.0000000");
    EXPECT_EQ(random.draws(), 3);
}

// No script is installed here, so the draws come from the source that was in place before. Both
// ends, 0 and 1, are allowed.
TEST(Expand, BuiltInRandomStaysInRange)
{
    const SmsRecord m = record();
    for (int i = 0; i < 200; ++i) {
        const std::string v = m.Expand("<rand>", 1, 1, 0);
        ASSERT_EQ(v.size(), 9u) << v;
        const double d = std::stod(v);
        EXPECT_GE(d, 0.0);
        EXPECT_LE(d, 1.0);
    }
}

// The hour is 01 because Rome is one hour ahead of UTC in January. A time of 0 is a real time, not
// a mark for "not set".
TEST(Expand, TimeZeroIsTheStartOf1970InLocalTime)
{
    SmsRecord m = record();
    m.time = 0;
    EXPECT_EQ(m.Expand("<day>/<month>/<year> <hour>:<minute>", 0, 0, 0), "01/01/70 01:00");
}

// The measured length of a header must be that of the real expansion for any numbers, even where
// the record's data or the template play tricks with the two numbering words.
TEST(ExpansionLength, AgreesWithExpand)
{
    SmsRecord m = record();
    const std::string templates[] = {
        "",
        "plain",
        "<subsms>/<nofsms> ",
        "<SUBSMS><subsms><NofSms>",
        "<su<nofsms>bsms> <nof<subsms>sms>",
        "<d<subsms>ay> <name> <rand> <longyear>",
        "<chleft> <name>",
        "<name> <login> <password> <nofsms>",
    };
    const std::string names[] = {"Mario", "<subsms><nofsms>", "<nofsms", "<SUB", "<password>"};
    // The values lie on both sides of a change in width, such as 9 and 10, and the negative one
    // adds a sign that must be counted.
    const int numbers[] = {0, 1, 9, 10, 99, 100, 12345, -3};
    ScriptedRandom random({7});
    for (const std::string& name : names) {
        m.recipient.nome = name;
        for (const std::string& tmpl : templates) {
            // Built once for a record and template, then asked for 64 pairs of numbers.
            const ExpansionLength length(m, tmpl);
            for (const int k : numbers) {
                for (const int c : numbers) {
                    SCOPED_TRACE(name + " / " + tmpl + " / " + std::to_string(k) + " " + std::to_string(c));
                    // The measure takes no count of characters left, so the comparison uses 0 for
                    // it.
                    const int expanded = static_cast<int>(m.Expand(tmpl, k, c, 0).size());
                    EXPECT_EQ(length(k, c), expanded);
                }
            }
        }
    }
    // Measuring draws nothing.
    const int before = random.draws();
    const ExpansionLength length(m, "<rand>");
    // One digit, the point and seven decimals make nine, whatever the draw would be.
    EXPECT_EQ(length(1, 1), 9);
    EXPECT_EQ(random.draws(), before);
}
