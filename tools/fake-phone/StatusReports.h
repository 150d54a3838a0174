#pragma once

#include "PhoneOutbox.h"
#include "PhoneRecord.h"
#include "PhoneText.h"
#include "ReceivedPart.h"
#include "SentReport.h"
#include "SimNetwork.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillon {

// The network's status reports for the parts that ask for one (3GPP TS 23.040 9.2.2.3), at the times
// the script plans, and where AT+CNMI sends them (27.005 3.4.1): +CDS on the line, or kept in the
// SIM's report storage, announced with +CDSI and read with AT+CMGR, AT+CMGL and AT+CMGD.
class StatusReports
{
public:
    using Clock = std::chrono::steady_clock;

    // report, report part N (part: its N, 0 without), report-slots.
    PhoneText::Key ReadKey(const std::string& key, const std::string& base, int part,
                           const std::string& value, std::string& error);

    // A part was answered at due: its reports as the script plans them. slot: where it is among the
    // parts taken.
    void Plan(const ReceivedPart& part, size_t slot, Clock::time_point due, PhoneOutbox& outbox) const;
    // A planned report's time came: the report is made and goes where AT+CNMI says.
    void Send(const PhoneOutbox::Item& planned, const std::vector<ReceivedPart>& parts,
              const std::string& serviceCentre, bool textMode, Clock::time_point now, PhoneOutbox& outbox,
              PhoneRecord& record);

    // The answer to AT+CNMI, AT+CPMS, AT+CMGR, AT+CMGL or AT+CMGD; nothing for another command.
    std::optional<std::string> Answer(const std::string& command, const std::string& upper,
                                      const SimNetwork& sim, const std::vector<ReceivedPart>& parts,
                                      bool textMode);

    const std::vector<SentReport>& Reports() const { return m_reports; }

private:
    struct Step
    {
        int status = 0;
        int delayMs = 0;
    };
    struct Stored
    {
        std::string hex;
        bool read = false;
        size_t report = 0; // index into m_reports
    };

    std::string ReportText(const SentReport& report, bool listing, int index,
                           const std::vector<ReceivedPart>& parts, bool textMode) const;

    std::vector<Step> m_steps{Step{}};
    std::map<int, std::vector<Step>> m_partSteps;
    int m_slots = 20;

    std::string m_cnmi = "0,0,0,0,0";
    int m_routing = 0; // <ds> of AT+CNMI
    std::vector<SentReport> m_reports;
    std::map<int, Stored> m_stored;
};

} // namespace quillon
