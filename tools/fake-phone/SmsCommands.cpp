#include "SmsCommands.h"

#include "GsmText.h"
#include "SubmitPduDecoder.h"

#include <cstdlib>

namespace quillon {

using namespace PhoneText;

Key SmsCommands::ReadKey(const std::string& key, const std::string& base, int part, const std::string& value,
                         std::string& error)
{
    if (key == "service-centre") {
        if (value != "none" &&
            (value.empty() || value.find_first_not_of("+0123456789") != std::string::npos)) {
            error = "service-centre wants a number or none";
            return Key::Bad;
        }
        m_serviceCentre = value == "none" ? "" : value;
    } else if (key == "reference") {
        return ReadNumber(key, value, 255, m_nextReference, error) ? Key::Read : Key::Bad;
    } else if (key == "send-delay") {
        return ReadNumber(key, value, 1000000, m_sendDelayMs, error) ? Key::Read : Key::Bad;
    } else if (key == "cancel-answer") {
        if (value != "ok" && value != "none") {
            error = "cancel-answer wants ok or none";
            return Key::Bad;
        }
        m_cancelAnswersOk = value == "ok";
    } else if (base == "refuse") {
        int code = 0;
        if (value != "silent" && (!ParseCount(value, code) || code > 999)) {
            error = "refuse wants a +CMS ERROR code or silent";
            return Key::Bad;
        }
        m_partRefusals[part] = value;
    } else {
        return m_reports.ReadKey(key, base, part, value, error);
    }
    return Key::Read;
}

std::optional<std::string> SmsCommands::Answer(const std::string& command, const std::string& upper,
                                               const Context& context)
{
    const SimNetwork& sim = context.sim;
    const auto argumentsOf = [&](size_t prefix) { return Fields(command.substr(prefix)); };

    if (upper.starts_with("AT+CMGF=")) {
        int mode = 0;
        if (!ParseCount(upper.substr(8), mode) || mode > 1)
            return Reply({}, "ERROR");
        m_smsMode = mode;
        return Reply({});
    } else if (upper == "AT+CMGF?") {
        return Reply({"+CMGF: " + std::to_string(m_smsMode)});
    } else if (upper.starts_with("AT+CSMS=")) {
        return Reply({"+CSMS: 1,1,1"});
    } else if (upper == "AT+CSMS?") {
        return Reply({"+CSMS: 0,1,1,1"});
    } else if (upper == "AT+CNMA") {
        return Reply({});
    } else if (upper == "AT+CSCA?") {
        if (sim.Locked())
            return CmsError(sim.LockedCms());
        return Reply(
            {"+CSCA: \"" + m_serviceCentre + "\"," + (m_serviceCentre.starts_with('+') ? "145" : "129")});
    } else if (upper.starts_with("AT+CSCA=")) {
        if (sim.Locked())
            return CmsError(sim.LockedCms());
        const auto fields = argumentsOf(8);
        m_serviceCentre = fields.empty() ? "" : Unquoted(fields[0]);
        return Reply({});
    } else if (upper.starts_with("AT+CSMP=")) {
        const auto fields = argumentsOf(8);
        int values[4] = {m_csmpFirst, m_csmpValidity, 0, m_csmpDcs};
        for (size_t i = 0; i < fields.size() && i < 4; ++i)
            if (!fields[i].empty() && (!ParseCount(fields[i], values[i]) || values[i] > 255))
                return CmsError(305);
        m_csmpFirst = values[0];
        m_csmpValidity = values[1];
        m_csmpDcs = values[3];
        return Reply({});
    } else if (upper == "AT+CSMP?") {
        return Reply({"+CSMP: " + std::to_string(m_csmpFirst) + "," + std::to_string(m_csmpValidity) + ",0," +
                      std::to_string(m_csmpDcs)});
    } else if (upper.starts_with("AT+CMGS=")) {
        if (sim.Locked())
            return CmsError(sim.LockedCms());
        const std::string argument = Trimmed(command.substr(8));
        if (!TextMode()) {
            int length = 0;
            if (!ParseCount(argument, length) || length == 0 || length > 180)
                return CmsError(304);
            m_prompt.OpenPdu(length);
        } else {
            const auto fields = Fields(argument);
            if (fields.empty() || fields[0].size() < 3 || !fields[0].starts_with('"') ||
                !fields[0].ends_with('"'))
                return CmsError(305);
            std::string number = Unquoted(fields[0]);
            if (fields.size() > 1 && fields[1] == "145" && !number.starts_with('+'))
                number.insert(0, "+");
            m_prompt.OpenText(std::move(number));
        }
        return "\r\n> ";
    }
    return m_reports.Answer(command, upper, sim, m_parts, TextMode());
}

void SmsCommands::TakeByte(char c, const Context& context)
{
    PhoneOutbox& outbox = context.outbox;
    switch (m_prompt.Take(c)) {
    case SmsPrompt::Event::None:
        break;
    case SmsPrompt::Event::Submit:
        Submit(context);
        break;
    case SmsPrompt::Event::Cancel:
        ++m_cancels;
        if (context.echo && !m_prompt.Body().empty())
            outbox.Add(PhoneOutbox::Item::Answer, outbox.EchoTime(context.now), m_prompt.Body());
        if (m_cancelAnswersOk)
            outbox.Add(PhoneOutbox::Item::Answer, outbox.AnswerTime(context.now), Reply({}));
        break;
    case SmsPrompt::Event::NextLine:
        // Text mode takes the text a line at a time, prompting again for each.
        outbox.Add(PhoneOutbox::Item::Answer, outbox.AnswerTime(context.now), "\r\n> ");
        break;
    }
}

void SmsCommands::Submit(const Context& context)
{
    const int index = ++m_partsHandedOver;
    const std::string& body = m_prompt.Body();
    if (context.echo && !body.empty())
        context.outbox.Add(PhoneOutbox::Item::Answer, context.outbox.EchoTime(context.now), body);

    ReceivedPart part;
    if (!m_prompt.IsText()) {
        std::string error;
        auto decoded = SubmitPduDecoder::Decode(body, error);
        if (!decoded) {
            Refuse(index, CmsError(304), error, context);
            return;
        }
        if (decoded->tpduOctets != m_prompt.Length()) {
            Refuse(index, CmsError(304),
                   "AT+CMGS=" + std::to_string(m_prompt.Length()) + " but the TPDU has " +
                       std::to_string(decoded->tpduOctets) + " octets",
                   context);
            return;
        }
        part = *decoded;
    } else {
        part.textMode = true;
        part.number = m_prompt.Number();
        part.numberType = part.number.starts_with('+') ? 0x91 : 0x81;
        part.serviceCentre = m_serviceCentre;
        part.firstOctet = m_csmpFirst;
        part.statusReport = m_csmpFirst & 0x20;
        part.dcs = m_csmpDcs;
        part.alphabet =
            (m_csmpDcs & 0x0C) == 0x08 ? ReceivedPart::Alphabet::Ucs2 : ReceivedPart::Alphabet::Gsm7;
        if (((m_csmpFirst >> 3) & 3) == 2) {
            part.validity = ReceivedPart::Validity::Relative;
            part.validityMinutes = SubmitPduDecoder::RelativeValidityMinutes(m_csmpValidity);
        }
        std::string text = body;
        if (!GsmText::IsUtf8(text)) {
            std::u32string latin1(text.begin(), text.end());
            for (auto& c : latin1)
                c &= 0xFF;
            text = GsmText::Utf8(latin1);
        }
        part.text = text;
    }
    part.index = index;
    if (!context.sim.Registered(context.now)) {
        Refuse(index, CmsError(331), "not registered", context);
        return;
    }
    if (const auto refusal = m_partRefusals.find(index); refusal != m_partRefusals.end()) {
        if (refusal->second == "silent")
            Refuse(index, "", "no answer, as the script says", context);
        else
            Refuse(index, CmsError(std::atoi(refusal->second.c_str())), "refused, as the script says",
                   context);
        return;
    }
    Accept(std::move(part), context);
}

void SmsCommands::Accept(ReceivedPart part, const Context& context)
{
    PhoneOutbox& outbox = context.outbox;
    part.reference = m_nextReference;
    m_nextReference = (m_nextReference + 1) % 256;
    m_parts.push_back(part);
    const size_t message = m_assembler.Add(part);
    context.record.Part(part);
    if (Messages()[message].complete)
        context.record.Message(Messages()[message]);

    const auto due = outbox.AnswerTime(context.now, m_sendDelayMs);
    if (context.cable.DuringPart() == part.index) {
        // The network has the part, the program never hears so.
        outbox.Add(PhoneOutbox::Item::Close, due);
        return;
    }
    outbox.Add(PhoneOutbox::Item::Answer, due, Reply({"+CMGS: " + std::to_string(part.reference)}));
    if (context.cable.AfterPart() == part.index) {
        outbox.Add(PhoneOutbox::Item::Close, due);
        return;
    }
    m_reports.Plan(part, m_parts.size() - 1, due, outbox);
}

void SmsCommands::Refuse(int index, const std::string& answer, const std::string& reason,
                         const Context& context)
{
    m_refusals.push_back("part " + std::to_string(index) + ": " +
                         (answer.empty() ? "no answer" : Trimmed(answer)) + ": " + reason);
    context.record.Refused(index, Trimmed(answer), reason);
    if (!answer.empty())
        context.outbox.Add(PhoneOutbox::Item::Answer, context.outbox.AnswerTime(context.now, m_sendDelayMs),
                           answer);
}

void SmsCommands::SendReport(const PhoneOutbox::Item& planned, Clock::time_point now, PhoneOutbox& outbox,
                             PhoneRecord& record)
{
    m_reports.Send(planned, m_parts, m_serviceCentre, TextMode(), now, outbox, record);
}

} // namespace quillon
