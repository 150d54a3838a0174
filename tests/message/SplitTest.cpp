/*
 * Checks how a text message is cut into parts, each a range of the body that must fit a maximum
 * length together with its expanded header. Fixed cases pin the rules for limits, spaces and
 * backslashes, for a header that widens with the part count, for the signature and for messages
 * that cannot be cut. plainSplit carries out the same rules in a slow, direct way, and the random
 * test at the end requires SmsRecord::Split to reach the same outcome. One test calls
 * Splitter::Split directly with its own header function, to check that the cut ends even when the
 * header length does not settle.
 */
#include "message/SmsRecord.h"
#include "message/Splitter.h"

#include <gtest/gtest.h>

#include <random>

using namespace quillon;

namespace {

// Each pair is a start and an end offset into the body, the end not included: {0, 160} covers 160
// characters and {4, 4} is an empty part.
SmsPartList parts(std::initializer_list<std::pair<uint32_t, uint32_t>> list)
{
    SmsPartList out;
    for (const auto& [start, end] : list)
        out.push_back({start, end});
    return out;
}

// Equal parts of the given size from 0, the last one shorter.
SmsPartList evenParts(uint32_t length, uint32_t size)
{
    SmsPartList out;
    // The size must be above 0, or p would not advance. With 1500 and 155 the ninth part ends at
    // 1395 and min ends the tenth at 1500.
    for (uint32_t p = 0; p < length; p += size)
        out.push_back({p, std::min(length, p + size)});
    return out;
}

SmsRecord message(const std::string& text, bool breakOnSpace = true, bool cutStartingSpaces = true)
{
    SmsRecord m;
    m.text = text;
    m.breakOnSpace = breakOnSpace;
    m.cutStartingSpaces = cutStartingSpaces;
    return m;
}

// Takes four characters in "1/1 ", five in "1/10 " and six in "10/10 ", so the room in a part
// depends on both its number and the count.
const std::string kNumbering = "<subsms>/<nofsms> ";

// The cut as plainly written: the header expanded for every part, passes until its length settles.
std::optional<SmsPartList> plainSplit(const SmsRecord& m, int maxLength)
{
    auto header = [&](int k, int c) { return static_cast<int>(m.Expand(m.header, k, c, 0).size()); };
    int lastHeader = header(1, 1);
    // An empty body makes no part and does not reach the room check inside the loop, so a header
    // that is too long for it is refused here.
    if (maxLength - lastHeader <= 0)
        return std::nullopt;
    // The signature is expanded once, with zeros for the numbers, and joined before cutting, so a
    // space or backslash in it can end a part just like one in the text.
    const std::string body = m.text + m.Expand(m.signature, 0, 0, 0);
    const int length = static_cast<int>(body.size());
    int count = 0;
    for (int pass = 0; pass < 100; ++pass) {
        SmsPartList list;
        int p = 0;
        int k = 0;
        while (length > 0) {
            ++k;
            // The first pass has no count yet and uses the number of the current part. Later
            // passes start from the count of the pass before and raise it only if more parts turn
            // up.
            if (k > count)
                count = k;
            const int room = maxLength - header(k, count);
            if (room <= 0)
                return std::nullopt;
            while (p < length && (body[p] == '\\' || (m.cutStartingSpaces && body[p] == ' ')))
                ++p;
            // Kept apart from e, which is held to the body's end and may stop at a backslash; only
            // the limit tells whether the whole rest would fit.
            const int limit = p + room;
            int e = std::min(length, limit);
            for (int i = p; i < e; ++i) {
                if (body[i] == '\\') {
                    e = i;
                    break;
                }
            }
            if (m.breakOnSpace && limit < length) {
                // Starting at e itself lets a part keep its whole room when the space comes right
                // after it. Stopping at p + 1 keeps the part from becoming empty, so the cut moves
                // forward.
                for (int i = e; i >= p + 1; --i) {
                    if (body[i] == ' ') {
                        e = i;
                        break;
                    }
                }
            }
            list.push_back({static_cast<uint32_t>(p), static_cast<uint32_t>(e)});
            p = e;
            if (e >= length)
                break;
        }
        const int n = static_cast<int>(list.size());
        // What must settle is the length of the last part's header, not the count. For 1500
        // characters with the numbering, the first pass makes ten parts and "10/10 " is 6 long
        // against 4 for "1/1 ", so a second pass runs with count 10. It ends with 6 again and its
        // list is returned.
        if (header(n, n) == lastHeader)
            return list;
        lastHeader = header(n, n);
        count = n;
    }
    ADD_FAILURE() << "the plain cut did not settle";
    return std::nullopt;
}

} // namespace

TEST(Split, CutsAtLimitsSpacesAndBackslashes)
{
    // The limit of 160 falls inside the second run of x, so the cut goes back to the space at 150
    // and the next part starts after it, at 151.
    const std::string x200 = std::string(150, 'x') + " " + std::string(49, 'x');
    // The backslash at 5 stops the first part, but the 306 characters do not fit, so the search
    // for a space goes back from 5 to 2. The part from 3 holds no space and ends at the backslash.
    const std::string slashFirst = "ab cd\\" + std::string(300, 'x');
    struct Case
    {
        const char* name;
        SmsRecord m;
        SmsPartList expected;
    };
    const Case cases[] = {
        {"160 characters", message(std::string(160, 'x')), parts({{0, 160}})},
        {"161 characters", message(std::string(161, 'x')), parts({{0, 160}, {160, 161}})},
        {"space at 150", message(x200), parts({{0, 150}, {151, 200}})},
        {"space at 150, no word breaks", message(x200, false), parts({{0, 160}, {160, 200}})},
        {"forced break", message("abc\\def"), parts({{0, 3}, {4, 7}})},
        {"trailing backslash", message("abc\\"), parts({{0, 3}, {4, 4}})},
        {"two backslashes", message("a\\\\b"), parts({{0, 1}, {3, 4}})},
        {"space after backslash kept", message("abc\\ def", true, false), parts({{0, 3}, {4, 8}})},
        {"space after backslash cut", message("abc\\ def"), parts({{0, 3}, {5, 8}})},
        {"leading spaces cut", message("   abc"), parts({{3, 6}})},
        {"leading spaces kept", message("   abc", true, false), parts({{0, 6}})},
        {"only spaces", message("   "), parts({{3, 3}})},
        {"empty body", message(""), parts({})},
        // When the rest does not fit, a part ended by a backslash may end earlier at a space.
        {"space before backslash", message(slashFirst), parts({{0, 2}, {3, 5}, {6, 166}, {166, 306}})},
        {"space before backslash, rest fits", message("ab cd\\ef"), parts({{0, 5}, {6, 8}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SmsPartList> result = c.m.Split(160);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, c.expected);
    }
}

TEST(Split, NumberedHeaderIsCutAgainWhenItGrows)
{
    SmsRecord m = message(std::string(1400, 'x'));
    m.header = kNumbering;
    // 9/9 is as long as 1/1: eight parts of 156, a ninth of 152.
    EXPECT_EQ(m.Split(160), evenParts(1400, 156));

    // Ten parts widen the header: parts of 155 (header "k/10 "), the tenth of 105 ("10/10 ").
    m.text = std::string(1500, 'x');
    const std::optional<SmsPartList> result = m.Split(160);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, evenParts(1500, 155));
    EXPECT_EQ(result->back(), (SmsPart{1395, 1500}));
}

TEST(Split, SignatureIsPartOfTheBody)
{
    SmsRecord m = message("Ciao");
    m.recipient.nome = "Mario";
    m.signature = " <name>";
    EXPECT_EQ(m.Body(), "Ciao Mario");
    EXPECT_EQ(m.Split(160), parts({{0, 10}}));
    // The limit of 8 falls inside "Mario", so the cut goes back to the space at 4, which the
    // second part skips.
    EXPECT_EQ(m.Split(8), parts({{0, 4}, {5, 10}}));
}

TEST(Split, NoResultWhenAHeaderLeavesNoRoom)
{
    SmsRecord m = message("abc");
    m.header = std::string(160, 'h');
    EXPECT_FALSE(m.Split(160).has_value());
    m.header = std::string(159, 'h');
    EXPECT_EQ(m.Split(160), parts({{0, 1}, {1, 2}, {2, 3}}));
    // The header counts expanded.
    m.header = "<name>";
    m.recipient.nome = std::string(160, 'n');
    EXPECT_FALSE(m.Split(160).has_value());
    EXPECT_FALSE(m.Split(0).has_value());

    // "1/1 " leaves 2 of 6 characters, "10/10 " none: nine parts fit, a tenth does not.
    m.header = kNumbering;
    m.text = std::string(18, 'x');
    EXPECT_EQ(m.Split(6), evenParts(18, 2));
    m.text = std::string(30, 'x');
    EXPECT_FALSE(m.Split(6).has_value());
}

TEST(Split, FitsCountsTextHeaderAndSignature)
{
    SmsRecord m = message(std::string(156, 'x'));
    m.header = kNumbering;
    EXPECT_TRUE(m.Fits(160));
    m.text = std::string(157, 'x');
    EXPECT_FALSE(m.Fits(160));
    // 155 letters, the backslash and the four characters of "1/1 " make 160, so a text with a
    // forced break can still fit.
    m.text = std::string(155, 'x') + "\\";
    EXPECT_TRUE(m.Fits(160));
    m.text = std::string(155, 'x');
    // Counts as expanded, one digit: 155 + 4 + 1 is 160, while the placeholder as written would go
    // over.
    m.signature = "<subsms>";
    EXPECT_TRUE(m.Fits(160));
    m.text += "x";
    EXPECT_FALSE(m.Fits(160));
}

// A header whose length jumps up and down with the count assumed: counts up to 5 leave 10 characters,
// from 6 on 50. The first pass makes 6 parts, the second (count 6) makes 2, the third (count 2) makes
// 6 again: the cut would go round for ever, so it ends with the cut it has.
TEST(Split, HeaderThatNeverSettlesStillEnds)
{
    int calls = 0;
    const auto header = [&calls](int, int count) {
        ++calls;
        return count <= 5 ? 40 : 0;
    };
    const std::string body(100, 'x');
    const std::optional<SmsPartList> result = Splitter::Split(body, 50, true, true, header);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, parts({{0, 10}, {10, 20}, {20, 30}, {30, 40}, {40, 50}, {50, 100}}));
    // Bounds the work, since a cut that kept alternating between six and two parts would go on
    // measuring headers.
    EXPECT_LT(calls, 100);
}

// Many generated messages against the plain cut, which expands every header it measures.
TEST(Split, AgreesWithThePlainCut)
{
    // The fixed seed gives the same messages on each run, so the case number in a failure is
    // enough to find it again.
    std::mt19937 random(20240611);
    const std::string headers[] = {
        "", kNumbering, "(<subsms>) ", "<name> <subsms>/<nofsms>: ", "<nofsms><nofsms><nofsms>|", "<rand> "};
    const std::string signatures[] = {"", " <name>", "\\<subsms> <nofsms>"};
    // Repeated letters set the odds: of eleven characters two are spaces and one is a backslash,
    // which mixes forced breaks with cuts at spaces and at the limit.
    const std::string alphabet = "aaaaaaab  \\";
    const int maxLengths[] = {8, 12, 20, 40, 160};
    int cut = 0;
    for (int i = 0; i < 3000; ++i) {
        SmsRecord m;
        // Every third name looks like a placeholder itself, and both cuts must treat the inserted
        // text alike.
        m.recipient.nome = (i % 3 == 0) ? "<subsms>" : "Mario";
        m.header = headers[random() % std::size(headers)];
        m.signature = signatures[random() % std::size(signatures)];
        m.breakOnSpace = random() % 2;
        m.cutStartingSpaces = random() % 2;
        const size_t length = random() % 1200;
        for (size_t j = 0; j < length; ++j)
            m.text += alphabet[random() % alphabet.size()];
        const int maxLength = maxLengths[random() % std::size(maxLengths)];
        SCOPED_TRACE(testing::Message() << "case " << i << " header '" << m.header << "' M " << maxLength);
        const std::optional<SmsPartList> expected = plainSplit(m, maxLength);
        const std::optional<SmsPartList> result = m.Split(maxLength);
        // Compared first, because the lists may be read only when both cuts have produced one.
        ASSERT_EQ(result.has_value(), expected.has_value());
        if (result) {
            ASSERT_EQ(*result, *expected);
            ++cut;
        }
    }
    // Both outcomes must have been exercised.
    EXPECT_GT(cut, 1000);
    EXPECT_LT(cut, 3000);
}
