/*
 * Checks how a block of bytes handed over by another caller becomes a message in the queue.
 * HandOverBlock splits the block into five zero-terminated strings, and HandOver puts them into a
 * copy of the main window's template and passes that to a callback, whose answer it returns. The
 * fixture supplies the template and a callback that records each message, so the tests can see
 * both what was queued and that nothing was. A wrong kind or an incomplete block must be refused
 * before the callback runs.
 */
#include "shell/HandOver.h"
#include "platform/HandOverBlock.h"

#include "message/SmsRecord.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillon;
using namespace std::string_literals;

namespace {

// The main window's template, with something in every field the hand-over must keep.
SmsRecord makeTemplate()
{
    // The values differ from one another so that a field lost or taken from the wrong person shows
    // up in the comparison.
    SmsRecord t;
    t.time = 1700000000;
    t.dueTime = 1700003600;
    t.header = "<n>/<t> ";
    t.signature = " -- Mario";
    t.sender.nome = "Mario";
    t.sender.intpref = "39";
    t.sender.oppref = "333";
    t.sender.numero = "7654321";
    t.recipient.nome = "Nome dal modello";
    t.recipient.cognome = "Cognome dal modello";
    t.recipient.email = "modello@example.org";
    t.recipient.intpref = "44";
    t.recipient.oppref = "20";
    t.recipient.numero = "999";
    t.flash = true;
    t.cutStartingSpaces = false;
    t.breakOnSpace = false;
    // Deliberately not Waiting, so that the test can see the hand-over set the state itself.
    t.state = SmsRecord::Disabled;
    t.provider = "Marrowby";
    t.text = "testo del modello";
    return t;
}

class HandOverTest : public ::testing::Test
{
protected:
    // The callback keeps a pointer to the fixture and reads queueAnswer at the time of the call,
    // so a test can change the answer after construction.
    HandOverTest()
        : handOver(templateMessage, [this](SmsRecord& record) {
              // The record arrives by reference, so a copy is kept for inspection after the call
              // has returned.
              queued.push_back(record);
              return queueAnswer;
          })
    {
    }

    SmsRecord templateMessage = makeTemplate();
    std::vector<SmsRecord> queued;
    bool queueAnswer = true;
    // Declared last because it is built from templateMessage and its callback uses the two members
    // between them.
    HandOver handOver;
};

} // namespace

TEST_F(HandOverTest, KindOneQueuesTheTemplateWithTheHandedRecipientAndText)
{
    // The s suffix keeps the zero bytes, which a plain C string would stop at. The strings are
    // separate literals because "39\0347" would be read as the octal escape \034 followed by a 7.
    const std::string data = "39\0"s
                             "347\0"s
                             "1234567\0"s
                             "Ciao, \xE8 arrivato il pacco\0"s
                             "Marrowby\0"s;
    EXPECT_TRUE(handOver.Receive(1, data));

    ASSERT_EQ(queued.size(), 1u);
    const SmsRecord& m = queued[0];
    EXPECT_EQ(m.recipient.intpref, "39");
    EXPECT_EQ(m.recipient.oppref, "347");
    EXPECT_EQ(m.recipient.numero, "1234567");
    // The full number is a plus sign and the three parts joined: 39, 347 and 1234567.
    EXPECT_EQ(m.recipient.GetFullNumber(), "+393471234567");
    // Nothing of the template's recipient: its name would be expanded into the header.
    EXPECT_EQ(m.recipient.nome, "");
    EXPECT_EQ(m.recipient.cognome, "");
    EXPECT_EQ(m.recipient.email, "");
    EXPECT_EQ(m.text, "Ciao, \xE8 arrivato il pacco");
    EXPECT_EQ(m.provider, "Marrowby");
    EXPECT_EQ(m.state, SmsRecord::Waiting);

    EXPECT_EQ(m.header, templateMessage.header);
    EXPECT_EQ(m.signature, templateMessage.signature);
    EXPECT_EQ(m.sender.nome, "Mario");
    EXPECT_EQ(m.sender.GetFullNumber(), templateMessage.sender.GetFullNumber());
    EXPECT_EQ(m.time, templateMessage.time);
    EXPECT_EQ(m.dueTime, templateMessage.dueTime);
    EXPECT_TRUE(m.flash);
    EXPECT_FALSE(m.cutStartingSpaces);
    EXPECT_FALSE(m.breakOnSpace);

    // The template itself is not touched.
    EXPECT_EQ(templateMessage.recipient.numero, "999");
    EXPECT_EQ(templateMessage.text, "testo del modello");
}

TEST_F(HandOverTest, TakesTheProviderAndAWholeLongTextAndIgnoresBytesAfterTheFifthString)
{
    // A text of 1000 characters shows that it is not cut to a fixed size. The tail has no
    // terminator, and after five complete strings that no longer matters.
    const std::string text(1000, 'x');
    const std::string data = "39\0"s
                             "347\0"s
                             "1234567\0"s +
                             text +
                             "\0"s
                             "Altro\0"s
                             "coda senza fine";
    EXPECT_TRUE(handOver.Receive(1, data));
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].text, text);
    EXPECT_EQ(queued[0].provider, "Altro");
}

TEST_F(HandOverTest, TheQueuesRefusalIsTheAnswer)
{
    queueAnswer = false;
    EXPECT_FALSE(handOver.Receive(1, "39\0"s
                                     "347\0"s
                                     "1234567\0"s
                                     "ciao\0"s
                                     "Marrowby\0"s));
    // The message did reach the queue once, so the false answer comes from the callback and not
    // from an earlier refusal.
    EXPECT_EQ(queued.size(), 1u);
}

TEST_F(HandOverTest, OtherKindsAndMalformedBlocksAreAnsweredZeroAndQueueNothing)
{
    const std::string good = "39\0"s
                             "347\0"s
                             "1234567\0"s
                             "ciao\0"s
                             "Marrowby\0"s;
    struct Case
    {
        const char* what;
        uint32_t kind;
        std::string data;
    };
    // The first three cases use a well-formed block, so only the kind can be the reason for the
    // refusal. The others use kind 1 with too few terminators. Cutting after 10 bytes leaves two
    // whole strings, 3 and 4 bytes long, and "123" of the number.
    const std::vector<Case> cases = {
        {"kind 0", 0, good},
        {"kind 2", 2, good},
        {"highest kind", 0xFFFFFFFFu, good},
        {"empty block", 1, ""},
        {"no terminator at all", 1, "393471234567 ciao Marrowby"},
        {"last terminator missing", 1,
         "39\0"s
         "347\0"s
         "1234567\0"s
         "ciao\0"s
         "Marrowby"},
        {"four strings", 1,
         "39\0"s
         "347\0"s
         "1234567\0"s
         "ciao\0"s},
        {"truncated in the middle", 1, good.substr(0, 10)},
        {"only zeros, four of them", 1, "\0\0\0\0"s},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(handOver.Receive(c.kind, c.data)) << c.what;
        // Parsing alone has to refuse as well, so the check does not depend on HandOver.
        EXPECT_FALSE(HandOverBlock::Parse(c.kind, c.data).has_value()) << c.what;
    }
    EXPECT_TRUE(queued.empty());
}

TEST_F(HandOverTest, NeverReadsPastTheEndOfTheBlock)
{
    // The buffer goes on with a zero byte after the block; a reader that looks past the block's size
    // would find the fifth terminator there.
    const std::string buffer = "39\0"s
                               "347\0"s
                               "1234567\0"s
                               "ciao\0"s
                               "Marrowby"s +
                               "\0"s;
    // One byte shorter than the buffer, which leaves the final zero outside the view. The view
    // does not own its bytes, so the buffer has to outlive it.
    const std::string_view block(buffer.data(), buffer.size() - 1);
    EXPECT_FALSE(handOver.Receive(1, block));
    EXPECT_TRUE(queued.empty());
}

TEST(HandOverBlockTest, EmptyStringsAreStringsAndEncodingRoundTrips)
{
    // Five zero bytes are five empty strings and therefore a complete block, whereas four are
    // refused in the test above.
    const auto parsed = HandOverBlock::Parse(1, "\0\0\0\0\0"s);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(parsed->numero.empty());
    EXPECT_TRUE(parsed->provider.empty());

    // Line breaks and a byte above 0x7F must pass through unchanged, since only a zero byte has a
    // meaning in the format.
    HandOverBlock block{"39", "347", "1234567", "riga 1\r\nriga 2 \x80", "Marrowby"};
    const auto bytes = block.Encode();
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, "39\0"s
                      "347\0"s
                      "1234567\0"s
                      "riga 1\r\nriga 2 \x80\0"s
                      "Marrowby\0"s);
    const auto back = HandOverBlock::Parse(1, *bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->text, block.text);
    EXPECT_EQ(back->numero, "1234567");

    block.text = "prima\0dopo"s; // would end the text early and shift the provider
    EXPECT_FALSE(block.Encode().has_value());
}
