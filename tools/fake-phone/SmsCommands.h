#pragma once

#include "CablePlan.h"
#include "MessageAssembler.h"
#include "PhoneOutbox.h"
#include "PhoneRecord.h"
#include "PhoneText.h"
#include "ReceivedMessage.h"
#include "ReceivedPart.h"
#include "SimNetwork.h"
#include "SmsPrompt.h"
#include "StatusReports.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillon {

// Sending SMS (3GPP TS 27.005): the message format, the service centre, the text mode parameters,
// AT+CMGS in PDU and text mode with the parts it takes, refuses or never answers as the script says,
// and their status reports.
class SmsCommands
{
public:
    using Clock = std::chrono::steady_clock;

    // What a command or a byte of a message meets besides the SMS commands' own state.
    struct Context
    {
        Clock::time_point now;
        const SimNetwork& sim;
        const CablePlan& cable;
        // The line echoes what comes.
        bool echo = false;
        PhoneOutbox& outbox;
        PhoneRecord& record;
    };

    // service-centre, reference, send-delay, cancel-answer, refuse part N, report[ part N],
    // report-slots (part: the N of "part N", 0 without).
    PhoneText::Key ReadKey(const std::string& key, const std::string& base, int part,
                           const std::string& value, std::string& error);

    // The answer to one of its commands; nothing for another command. AT+CMGS opens the prompt.
    std::optional<std::string> Answer(const std::string& command, const std::string& upper,
                                      const Context& context);

    // A message is being typed after the prompt: every byte goes to TakeByte.
    bool Prompting() const { return m_prompt.IsOpen(); }
    void TakeByte(char c, const Context& context);
    // The line went: a message being typed is lost.
    void ClosePrompt() { m_prompt.Close(); }

    // A status report planned for a part is due.
    void SendReport(const PhoneOutbox::Item& planned, Clock::time_point now, PhoneOutbox& outbox,
                    PhoneRecord& record);

    const std::vector<ReceivedPart>& Parts() const { return m_parts; }
    const std::vector<ReceivedMessage>& Messages() const { return m_assembler.Messages(); }
    const std::vector<SentReport>& Reports() const { return m_reports.Reports(); }
    const std::vector<std::string>& Refusals() const { return m_refusals; }
    int Cancels() const { return m_cancels; }

private:
    void Submit(const Context& context);
    void Accept(ReceivedPart part, const Context& context);
    void Refuse(int index, const std::string& answer, const std::string& reason, const Context& context);
    bool TextMode() const { return m_smsMode == 1; }

    // From the script.
    std::string m_serviceCentre = "+393492000200";
    int m_nextReference = 0;
    int m_sendDelayMs = 0;
    bool m_cancelAnswersOk = true;
    std::map<int, std::string> m_partRefusals; // part index -> CMS code or "silent"

    // As the session goes.
    int m_smsMode = 0;
    int m_csmpFirst = 17;
    int m_csmpValidity = 167;
    int m_csmpDcs = 0;
    SmsPrompt m_prompt;
    int m_partsHandedOver = 0;
    std::vector<ReceivedPart> m_parts;
    MessageAssembler m_assembler;
    StatusReports m_reports;
    std::vector<std::string> m_refusals;
    int m_cancels = 0;
};

} // namespace quillon
