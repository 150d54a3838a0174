/*
 * Sends one message as a series of form requests, one per part, over a single engine slot. Send
 * asks the record for its cut, opens the slot, then for each part builds the text, signs it, fills
 * the form templates and judges the answer; the first failure ends the run with a reason for the
 * caller. The same part text feeds the ticket, the form and the masking, so it is built once per
 * part and handed on. BuiltIn fills in one ready set of the settings that Send reads.
 */
#include "gateway/SendSmartProvider.h"

#include "common/Md5.h"
#include "common/StringTable.h"
#include "gateway/HttpEngine.h"
#include "gateway/InstallationSettings.h"
#include "gateway/RequestLog.h"
#include "message/SmsRecord.h"
#include "platform/PrivateTempDir.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <thread>

namespace quillon {

namespace {

int32_t monotonicTick()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // The count wraps like a 32-bit tick and is written signed.
    return static_cast<int32_t>(static_cast<uint32_t>(ms.count()));
}

// The provider name of a record comes from the queue file; in a file name it must stay one name.
std::string fileNamePart(const std::string& name)
{
    std::string out;
    for (const char c : name) {
        // The cast keeps isalnum defined for negative chars, and the 0x80 limit shuts out letters
        // that a locale might add: "a/b c" becomes "a_b_c".
        const auto u = static_cast<unsigned char>(c);
        out += (std::isalnum(u) || c == '-' || c == '_' || c == '.') && u < 0x80 ? c : '_';
    }
    return out;
}

// Disconnects the slot on every way out of a send.
class SlotGuard
{
public:
    // Build it only once Connect has given a slot of 0 or more; a copy would disconnect the same
    // slot twice, so copying is barred.
    SlotGuard(HttpEngine& engine, int slot) : m_engine(engine), m_slot(slot) {}
    ~SlotGuard() { m_engine.Disconnect(m_slot); }
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;

private:
    HttpEngine& m_engine;
    int m_slot;
};

} // namespace

SendSmartProvider SendSmartProvider::BuiltIn(const InstallationSettings& settings)
{
    SendSmartProvider p;
    p.name = kBuiltInName;
    p.needsLogin = true;
    p.maxChars = 160;
    p.textMode = 3;
    p.comment = "";
    p.link = settings.makerAddress;
    p.timerOnGateway = false;
    p.hideUserAgent = true;
    p.forceDebug = false;
    p.host = settings.gatewayHost;
    p.port = settings.gatewayPort;
    p.page = "/sms-gw/sendsmart";
    p.method = 3;
    p.referer = "";
    p.successMarker = "OK";
    p.partPause = 0;
    // With intpref "39", oppref "333" and number "1234567", "rcpt" expands to "+393331234567", the
    // same form of the number that Ticket signs.
    p.formFields = {
        {"data", "<text>"},
        {"id", "<login>"},
        {"rcpt", "+<intpref><oppref><number>"},
        {"from", "<sender>"},
    };
    return p;
}

std::unique_ptr<GatewayProvider> SendSmartProvider::Clone() const
{
    return std::make_unique<SendSmartProvider>(*this);
}

std::string SendSmartProvider::OperationWord(const SmsRecord& sms)
{
    return sms.flash ? "FLASH" : "TEXT";
}

std::string SendSmartProvider::PartText(const SmsRecord& sms, const std::string& body, int partNumber,
                                        int partCount, uint32_t start, uint32_t end) const
{
    // Characters left are passed as 0 because Split measures the header with 0 as well; another
    // value could give "<chleft>" more digits than were reserved.
    std::string text = sms.Expand(sms.header, partNumber, partCount, 0);
    // append throws when start lies past the end of the body, so such a range adds nothing; an end
    // past it is cut to what is there.
    if (start < end && start < body.size())
        text.append(body, start, end - start);
    ConvertText(text);
    return text;
}

std::string SendSmartProvider::Ticket(const SmsRecord& sms, const std::string& operation,
                                      const std::string& partText)
{
    // The digest covers the converted part text before URL encoding, so the caller has to pass the
    // same string here and to the form.
    const std::string input = sms.login + operation + "+" + sms.recipient.intpref + sms.recipient.oppref +
                              sms.recipient.numero + sms.sender.nome + partText + sms.password;
    return Md5::hexDigest(input);
}

std::string SendSmartProvider::RequestBody(const SmsRecord& sms, const std::string& operation,
                                           const std::string& partText, int partNumber, int partCount,
                                           int charsLeft) const
{
    std::string body = "ticket=" + Ticket(sms, operation, partText) + "&operation=" + operation;
    for (const FormField& field : formFields) {
        // The value is expanded first and encoded afterwards, so an "&" or "=" typed in a message
        // cannot end the field early.
        const std::string value =
            sms.ExpandWithText(field.valueTemplate, partNumber, partCount, partText, charsLeft);
        body += '&';
        body += UrlEncode(field.name, false);
        body += '=';
        body += UrlEncode(value, false);
    }
    return body;
}

void SendSmartProvider::keepAnswer(const SmsRecord& sms, const std::string& answer) const
{
    const std::string folder = m_answerFolder.empty() ? PrivateTempDir::Path() : m_answerFolder;
    if (folder.empty())
        return;
    const std::string prefix = folder + fileNamePart(sms.provider);
    int32_t tick = m_tick ? m_tick() : monotonicTick();
    // Two answers within one millisecond, or a name already taken (a planted link among them), move on
    // to the next number instead of replacing or following what is there.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = prefix + std::to_string(tick) + ".html";
        if (PrivateTempDir::WriteNewFile(path, answer))
            return;
        if (errno != EEXIST && errno != ELOOP)
            return;
        // Unsigned addition lets 2147483647 step on to -2147483648 instead of overflowing a signed
        // number.
        tick = static_cast<int32_t>(static_cast<uint32_t>(tick) + 1u);
    }
}

std::string SendSmartProvider::RefusalLine(const std::string& answer)
{
    constexpr size_t kLongest = 200;
    size_t start = 0;
    while (start < answer.size()) {
        size_t end = answer.find('\n', start);
        if (end == std::string::npos)
            end = answer.size();
        std::string line = answer.substr(start, end - start);
        // Turning control characters into spaces makes a line holding just a carriage return count
        // as blank, so the search goes on to the next line.
        for (char& c : line) {
            if (static_cast<unsigned char>(c) < 0x20)
                c = ' ';
        }
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos) {
            line = line.substr(first, line.find_last_not_of(' ') - first + 1);
            return line.size() > kLongest ? line.substr(0, kLongest) + "..." : line;
        }
        start = end + 1;
    }
    return {};
}

bool SendSmartProvider::Send(HttpEngine& engine, const SmsRecord& sms, int debugLevel, std::string* failure,
                             bool* tellUser) const
{
    if (tellUser)
        *tellUser = false;
    const auto fail = [failure](std::string why) {
        if (failure)
            *failure = std::move(why);
        return false;
    };
    const std::optional<SmsPartList> parts = sms.Split(maxChars);
    if (!parts || parts->empty())
        return fail(StringTable::text(kNoPartsText));
    const std::string operation = OperationWord(sms);

    const int slot = engine.Connect(method, host, port, true);
    if (slot < 0)
        return fail(StringTable::text(kNoConnectionText));
    SlotGuard guard(engine, slot);

    // Split made its own copy of the body, and the part ranges index that copy. This one must have
    // the same length, which holds even if the signature has "<rand>", since every drawn number
    // fills nine characters.
    const std::string body = sms.Body();
    const int count = static_cast<int>(parts->size());
    const bool reversed = sms.recipient.ordine == 0;
    for (int i = 0; i < count; ++i) {
        // With three parts and ordine 0 the indexes run 2, 1, 0, while k stays tied to the place
        // in the text: the part sent first is still numbered 3 of 3.
        const int index = reversed ? count - 1 - i : i;
        const SmsPart& part = (*parts)[static_cast<size_t>(index)];
        const int k = index + 1;
        const std::string partText = PartText(sms, body, k, count, part.start, part.end);
        const int charsLeft = maxChars - static_cast<int>(part.end - part.start);
        const std::string request = RequestBody(sms, operation, partText, k, count, charsLeft);
        const std::vector<std::string> secrets{sms.password, Ticket(sms, operation, partText)};

        HttpResponse response;
        // Parts accepted before a failure are already out, and the return leaves the rest unsent;
        // the guard releases the slot.
        if (!engine.Request(response, slot, page, request, referer, secrets)) {
            if (tellUser)
                *tellUser = response.tellUser;
            return fail(response.errorText.empty() ? StringTable::text(kNoConnectionText)
                                                   : response.errorText);
        }
        if (debugLevel != 0)
            keepAnswer(sms, RequestLog::maskText(response.body, secrets));
        if (!successMarker.empty() && response.body.find(successMarker) == std::string::npos) {
            const std::string line = RefusalLine(response.body);
            return fail(line.empty() ? StringTable::text(kEmptyAnswerText) : line);
        }
        if (count > 1 && partPause > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(partPause));
    }
    return true;
}

} // namespace quillon
