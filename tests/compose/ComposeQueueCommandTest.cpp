/*
 * Runs the queue command against fake services and checks which records reach the queue, which
 * message box appears and whether a login was asked for. The fixture prepares options, a provider,
 * a template record and a request that passes every check; its callbacks count the logins and keep
 * each batch handed over. A test alters these members and then calls run(), which builds a new
 * command each time, so changes made between two runs count. Refusals are listed in a table and go
 * through one parameterised test, which scripts the expected box before the run.
 */
#include "compose/ComposeQueueCommand.h"

#include "ScriptedMessageBox.h"
#include "TestRoute.h"
#include "common/Cp1252.h"
#include "common/StringTable.h"
#include "gateway/GatewayProvider.h"
#include "settings/Options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace quillon;
using quillon::test::ScriptedMessageBox;

namespace {

// intpref keeps its default, which the expected numbers such as "+393471111111" show to be 39. The
// fixed surname lets a test notice a cognome left over from an earlier recipient.
Contact contact(const std::string& nome, const std::string& oppref, const std::string& numero)
{
    Contact c;
    c.nome = nome;
    c.cognome = "Rossi";
    c.oppref = oppref;
    c.numero = numero;
    return c;
}

// The string table answers in Windows-1252, while the scripted message box is given its expected
// text in UTF-8.
std::string boxText(int id)
{
    return Cp1252::toUtf8(StringTable::text(id));
}

// The numbers a record goes to, in a form that shows in a failure.
std::vector<std::string> recipients(const std::vector<SmsRecord>& records)
{
    std::vector<std::string> out;
    for (const SmsRecord& r : records)
        out.push_back(r.recipient.nome + " " + r.recipient.GetFullNumber());
    return out;
}

class ComposeQueueCommandTest : public ::testing::Test
{
protected:
    // The starting state must pass every check, so that a test which spoils one thing is refused
    // for that reason alone.
    ComposeQueueCommandTest()
    {
        options.defaultMessage.sender = contact("Io", "333", "7654321");
        options.defaultMessage.sender.email = "io@example.org";
        options.allowSplitting = true;
        provider.name = "Marrowby";
        provider.maxChars = 160;
        provider.needsLogin = true;
        // The login is written into the record passed by reference. That is how one request can
        // reach all the copies made afterwards.
        services.ensureLogin = [this](SmsRecord& record) {
            ++loginCalls;
            record.login = "utente";
            return loginAnswer;
        };
        // Each call is stored as a batch of its own, so a test can tell one call with three
        // records from three calls with one.
        services.queue = [this](const std::vector<SmsRecord>& records) {
            queueCalls.push_back(records);
            return true;
        };
        request.text = "Ciao a tutti";
        request.selected = {anna, bruno, carla};
    }

    bool run()
    {
        ComposeQueueCommand command(options, provider);
        return command.Run(templ, request, services);
    }

    // The one hand-over to the queue; empty when there was none.
    std::vector<SmsRecord> queued() const
    {
        // This expectation does not stop the test: with more than one call the first batch is
        // still returned. A test that runs the command in a loop has to clear queueCalls before
        // each run.
        EXPECT_LE(queueCalls.size(), 1u) << "the records must reach the queue in one call";
        return queueCalls.empty() ? std::vector<SmsRecord>{} : queueCalls.front();
    }

    const Contact anna = contact("Anna", "347", "1111111");
    const Contact bruno = contact("Bruno", "348", "2222222");
    const Contact carla = contact("Carla", "349", "3333333");

    Options options;
    GatewayProvider provider;
    SmsRecord templ;
    ComposeQueueRequest request;
    ComposeQueueCommand::Services services;
    // What the fake login answers; false plays a user who cancels.
    bool loginAnswer = true;
    int loginCalls = 0;
    std::vector<std::vector<SmsRecord>> queueCalls;
    ScriptedMessageBox boxes;
};

// The order matters as well as the content: the selection comes first, as listed in the request,
// and the sender's copy is appended after it.
TEST_F(ComposeQueueCommandTest, QueuesOneCopyPerContactInListOrderAndTheCopyToTheSenderLast)
{
    request.copyToSender = true;
    request.scheduledTime = 1700000000;
    templ.header = "<name>: ";
    templ.signature = " -- Io";

    ASSERT_TRUE(run());

    const std::vector<SmsRecord> records = queued();
    EXPECT_EQ(recipients(records), (std::vector<std::string>{"Anna +393471111111", "Bruno +393482222222",
                                                             "Carla +393493333333", "Io +393337654321"}));
    // Stops the test here when a record is missing, since records[3] is read next.
    ASSERT_EQ(records.size(), 4u);
    // The sender copy carries the whole sender contact.
    EXPECT_EQ(records[3].recipient.email, "io@example.org");
    for (const SmsRecord& r : records) {
        EXPECT_EQ(r.text, "Ciao a tutti");
        EXPECT_EQ(r.header, "<name>: ");
        EXPECT_EQ(r.signature, " -- Io");
        EXPECT_EQ(r.time, 1700000000);
        EXPECT_EQ(r.dueTime, 1700000000);
        EXPECT_EQ(r.login, "utente") << "the login asked for once reaches every copy";
    }
    EXPECT_EQ(loginCalls, 1);
    // The template keeps the text and times and ends with the last contact as recipient.
    EXPECT_EQ(templ.text, "Ciao a tutti");
    // The copy to the sender does not touch the template: its recipient is Carla, the last
    // selected contact, and not Io.
    EXPECT_TRUE(templ.recipient.IsSameContact(carla));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(ComposeQueueCommandTest, SplittingOffQueuesMessagesThatFitOnePart)
{
    options.allowSplitting = false;
    // With no header or signature, 100 characters stay under the provider's limit of 160, so the
    // ban on splitting has nothing to refuse.
    request.text = std::string(100, 'a');

    ASSERT_TRUE(run());

    EXPECT_EQ(recipients(queued()),
              (std::vector<std::string>{"Anna +393471111111", "Bruno +393482222222", "Carla +393493333333"}));
}

TEST_F(ComposeQueueCommandTest, TemporaryRecipientReplacesTheContactAndIgnoresTheSelection)
{
    // The template starts with a full old contact. Copying only the temporary fields over it would
    // leave "Rossi" and the old address behind, which the checks for an empty cognome and email
    // would catch.
    templ.recipient = contact("Vecchio", "340", "9999999");
    templ.recipient.email = "vecchio@example.org";
    request.temporaryOn = true;
    request.temporary.nome = "Ospite";
    request.temporary.descrizione = "ufficio";
    request.temporary.intpref = "41";
    request.temporary.oppref = "79";
    request.temporary.numero = "1234567";
    request.temporary.ordine = 0;

    ASSERT_TRUE(run());

    const std::vector<SmsRecord> records = queued();
    // Three contacts are still selected in the request, yet only the temporary recipient gets a
    // record.
    ASSERT_EQ(records.size(), 1u);
    const Contact& to = records[0].recipient;
    EXPECT_EQ(to.nome, "Ospite");
    EXPECT_EQ(to.descrizione, "ufficio");
    EXPECT_EQ(to.intpref, "41");
    EXPECT_EQ(to.oppref, "79");
    EXPECT_EQ(to.numero, "1234567");
    EXPECT_EQ(to.ordine, 0u);
    EXPECT_EQ(to.cognome, "");
    EXPECT_EQ(to.email, "");
    EXPECT_EQ(loginCalls, 1);
}

TEST_F(ComposeQueueCommandTest, CancelledLoginQueuesNothing)
{
    loginAnswer = false;
    // Both kinds of recipient must pass through the login before anything is queued. The temporary
    // number is set in both rounds but counts only when temporaryOn is true.
    for (bool temporary : {false, true}) {
        SCOPED_TRACE(temporary ? "temporary recipient" : "phonebook recipients");
        loginCalls = 0;
        request.temporaryOn = temporary;
        request.temporary = anna;
        request.copyToSender = true;

        EXPECT_FALSE(run());
        EXPECT_EQ(loginCalls, 1);
        EXPECT_TRUE(queueCalls.empty());
    }
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(ComposeQueueCommandTest, ProviderWithoutLoginIsNeverAskedForOne)
{
    provider.needsLogin = false;
    // This login would refuse, so a needless question shows twice: in the counter and as a failed
    // run.
    services.ensureLogin = [this](SmsRecord&) {
        ++loginCalls;
        return false;
    };

    ASSERT_TRUE(run());
    EXPECT_EQ(loginCalls, 0);
    EXPECT_EQ(queued().size(), 3u);
}

// The checks follow the route the messages go through: a phone network route counts GSM septets (the
// euro sign two) or UCS-2, schedules nothing itself and asks for no login.
TEST_F(ComposeQueueCommandTest, ChecksFollowTheRoutesCapabilities)
{
    options.allowSplitting = false;
    services.ensureLogin = [this](SmsRecord&) {
        ++loginCalls;
        return false;
    };
    const RouteCapabilities phone = test::TestRoute::PhoneCapabilities();
    struct Case
    {
        const char* what;
        std::string text; // Windows-1252
        bool queued;
    };
    // The euro sign takes two septets, so 158 + 2 = 160 fits and 159 + 2 = 161 does not. The
    // letter \xE1 is not in the GSM alphabet and turns the whole text into UCS-2, where the limit
    // is 70 characters: 69 + 1 fits, 70 + 1 does not.
    const Case cases[] = {
        {"160 septets", std::string(158, 'a') + "\x80", true},
        {"161 septets", std::string(159, 'a') + "\x80", false},
        {"70 UCS-2 characters", std::string(69, 'a') + "\xE1", true},
        {"71 UCS-2 characters", std::string(70, 'a') + "\xE1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // queued() accepts one call at most, so the batch of the previous case has to go first.
        queueCalls.clear();
        request.text = c.text;
        if (!c.queued)
            boxes.expect(Cp1252::toUtf8(StringTable::text(ComposeQueueCommand::kTooLongText)));
        EXPECT_EQ(ComposeQueueCommand(options, phone).Run(templ, request, services), c.queued);
        boxes.verify();
        EXPECT_EQ(queued().size(), c.queued ? 3u : 0u);
    }
    EXPECT_EQ(loginCalls, 0);
}

TEST_F(ComposeQueueCommandTest, AFailingQueueIsReported)
{
    // The command's result follows the queue's answer: a login and valid records are not enough
    // for true.
    services.queue = [](const std::vector<SmsRecord>&) { return false; };
    EXPECT_FALSE(run());
}

TEST_F(ComposeQueueCommandTest, DueTimeIsZeroWhenTheGatewaySchedules)
{
    struct Case
    {
        bool timerOnGateway;
        int32_t scheduled;
        int32_t dueTime;
    };
    // The due time equals the scheduled time unless the gateway keeps the timer itself; then it is
    // 0, while time still holds 1700000000 for the gateway to use.
    for (const Case& c : {Case{false, 0, 0}, Case{false, 1700000000, 1700000000}, Case{true, 1700000000, 0},
                          Case{true, 0, 0}}) {
        SCOPED_TRACE(::testing::Message()
                     << "timerOnGateway " << c.timerOnGateway << ", time " << c.scheduled);
        queueCalls.clear();
        provider.timerOnGateway = c.timerOnGateway;
        request.scheduledTime = c.scheduled;

        ASSERT_TRUE(run());
        for (const SmsRecord& r : queued()) {
            EXPECT_EQ(r.time, c.scheduled);
            EXPECT_EQ(r.dueTime, c.dueTime);
        }
        // The template receives the due time too, not just the copies made from it.
        EXPECT_EQ(templ.dueTime, c.dueTime);
    }
}

// A check that stops the command: its message, and nothing queued, nothing asked.
struct RefusedCase
{
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // and underscores.
    const char* name;
    // Spoils the valid starting state; it gets the fixture's own request, options and template,
    // not copies.
    std::function<void(ComposeQueueRequest&, Options&, SmsRecord&)> arrange;
    int textId;
    MessageBox::Icon icon;
};

class ComposeQueueRefusalTest : public ComposeQueueCommandTest,
                                public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(ComposeQueueRefusalTest, ShowsTheMessageAndQueuesNothing)
{
    const RefusedCase& c = GetParam();
    c.arrange(request, options, templ);
    boxes.expect(boxText(c.textId));

    EXPECT_FALSE(run());

    EXPECT_TRUE(queueCalls.empty());
    // No login was asked for, which shows that the checks come before it: a user is not sent to
    // log in for a message that cannot go.
    EXPECT_EQ(loginCalls, 0);
    const std::vector<ScriptedMessageBox::Shown> shown = boxes.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Attenzione");
    EXPECT_EQ(shown[0].icon, c.icon);
    EXPECT_EQ(shown[0].buttons, MessageBox::Buttons::Ok);
}

MobileNumber incompleteNumber()
{
    MobileNumber n;
    n.nome = "Ospite";
    n.numero = "1234567"; // no operator prefix
    return n;
}

using Icon = MessageBox::Icon;

const RefusedCase kRefusedCases[] = {
    {"EmptyText", [](ComposeQueueRequest& r, Options&, SmsRecord&) { r.text.clear(); }, 32790, Icon::None},
    {"EmptyTextComesBeforeEveryOtherCheck",
     [](ComposeQueueRequest& r, Options& o, SmsRecord&) {
         // Three things are wrong at once here, and the empty text alone decides the message. The
         // order of the checks is thus part of what the table fixes.
         r.text.clear();
         r.copyToSender = true;
         o.defaultMessage.sender.oppref.clear();
         r.selected.clear();
     },
     32790, Icon::None},
    {"SenderIncomplete",
     [](ComposeQueueRequest& r, Options& o, SmsRecord&) {
         r.copyToSender = true;
         o.defaultMessage.sender.intpref.clear();
     },
     32795, Icon::Warning},
    {"SenderCheckedBeforeTheRecipients",
     [](ComposeQueueRequest& r, Options& o, SmsRecord&) {
         // Sender and temporary recipient are both incomplete; the sender's message must win.
         r.copyToSender = true;
         o.defaultMessage.sender.numero.clear();
         r.temporaryOn = true;
         r.temporary = incompleteNumber();
     },
     32795, Icon::Warning},
    {"TemporaryIncomplete",
     [](ComposeQueueRequest& r, Options&, SmsRecord&) {
         r.temporaryOn = true;
         r.temporary = incompleteNumber();
     },
     32949, Icon::Warning},
    {"TemporaryTooLongWithSplittingOff",
     [](ComposeQueueRequest& r, Options& o, SmsRecord&) {
         o.allowSplitting = false;
         // One character above the provider's limit of 160.
         r.text = std::string(161, 'a');
         r.temporaryOn = true;
         r.temporary = contact("Ospite", "347", "7777777");
     },
     32900, Icon::None},
    {"ContactsTooLongWithSplittingOff",
     [](ComposeQueueRequest& r, Options& o, SmsRecord&) {
         o.allowSplitting = false;
         r.text = std::string(200, 'a');
         r.copyToSender = true;
     },
     32900, Icon::None},
    {"HeaderTooLongForOneContactOnly",
     [](ComposeQueueRequest& r, Options& o, SmsRecord& t) {
         o.allowSplitting = false;
         t.header = "<name>: ";
         // 140 + "Anna: " fits 160; the long name does not.
         r.text = std::string(140, 'a');
         // "Massimiliano Alessandro: " has 25 characters, so this contact needs 165. It stands
         // second, after Anna who fits with 146: the check has to look at every contact before the
         // first record is queued.
         r.selected.insert(r.selected.begin() + 1, contact("Massimiliano Alessandro", "340", "5555555"));
     },
     32900, Icon::None},
    {"SignatureCountsWithSplittingOff",
     [](ComposeQueueRequest& r, Options& o, SmsRecord& t) {
         o.allowSplitting = false;
         t.signature = " <name>";
         // " Anna" brings the text to exactly 160 and fits, but " Bruno" makes it 161, so the
         // signature is counted with the name already filled in.
         r.text = std::string(155, 'a');
     },
     32900, Icon::None},
    {"NoContactSelected", [](ComposeQueueRequest& r, Options&, SmsRecord&) { r.selected.clear(); }, 32791,
     Icon::None},
    {"NoContactSelectedWithSplittingOff",
     [](ComposeQueueRequest& r, Options& o, SmsRecord&) {
         // With splitting off the length is checked for each contact; an empty selection must
         // still give its own message and not pass because there was nothing to measure.
         o.allowSplitting = false;
         r.selected.clear();
     },
     32791, Icon::None},
};

INSTANTIATE_TEST_SUITE_P(Checks, ComposeQueueRefusalTest, ::testing::ValuesIn(kRefusedCases),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST_F(ComposeQueueCommandTest, HeaderNamingTheRecipientFitsForShortNames)
{
    options.allowSplitting = false;
    templ.header = "<name>: ";
    // The longest header here is "Bruno: " or "Carla: ", 7 characters, so the messages reach 147
    // of 160. Measured with the bare marker or with a long name the result could differ.
    request.text = std::string(140, 'a');

    ASSERT_TRUE(run());
    EXPECT_EQ(queued().size(), 3u);
}

} // namespace

// An imported contact may hold any characters; queuing to it names it, and nothing is queued.
TEST_F(ComposeQueueCommandTest, ANumberWithOtherThanDigitsNamesItsRecipientAndQueuesNothing)
{
    const struct
    {
        const char* name;
        // Works on a fresh request that already holds one valid contact.
        std::function<void(ComposeQueueRequest&)> arrange;
        const char* named;
    } cases[] = {
        {"temporary",
         [](ComposeQueueRequest& r) {
             r.temporaryOn = true;
             r.temporary = contact("Ospite", "347", "12ab34");
             r.temporary.intpref = "39";
         },
         "Ospite (+39 347 12ab34)"},
        {"selected contact",
         [](ComposeQueueRequest& r) { r.selected.push_back(contact("Importato", "3 4 7", "1234567")); },
         "Importato (+"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        queueCalls.clear();
        // A new request for each case, so temporaryOn set by the first does not hide the selected
        // contact of the second.
        request = ComposeQueueRequest{};
        request.text = "Ciao";
        request.selected = {contact("Anna", "347", "1111111")};
        c.arrange(request);
        boxes.expect(std::string("Il numero di telefono di ") + c.named);
        EXPECT_FALSE(run());
        boxes.verify();
        EXPECT_TRUE(queueCalls.empty());
    }
}
