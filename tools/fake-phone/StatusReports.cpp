#include "StatusReports.h"

#include "StatusReportEncoder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>

namespace quillon {

using namespace PhoneText;

namespace {

using std::chrono::milliseconds;

// A TP-ST value by name or number (23.040 9.2.3.15).
bool ParseStatus(const std::string& text, int& status)
{
    static const std::pair<const char*, int> kNames[] = {
        {"delivered", 0x00}, {"pending", 0x20}, {"failed", 0x41}, {"expired", 0x46}};
    for (const auto& [name, value] : kNames) {
        if (text == name) {
            status = value;
            return true;
        }
    }
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || *end || n < 0 || n > 255)
        return false;
    status = static_cast<int>(n);
    return true;
}

int64_t WallClock()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// 27.005 text mode time: "yy/MM/dd,hh:mm:ss+zz", the zone in quarter hours.
std::string TextModeTime(int64_t time)
{
    const int zone = StatusReportEncoder::LocalZoneMinutes(time);
    const std::time_t local = static_cast<std::time_t>(time + int64_t(zone) * 60);
    std::tm t{};
    ::gmtime_r(&local, &t);
    char text[64];
    std::snprintf(text, sizeof text, "\"%02d/%02d/%02d,%02d:%02d:%02d%c%02d\"", t.tm_year % 100, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, zone < 0 ? '-' : '+',
                  (zone < 0 ? -zone : zone) / 15);
    return text;
}

} // namespace

Key StatusReports::ReadKey(const std::string& key, const std::string& base, int part,
                           const std::string& value, std::string& error)
{
    if (key == "report-slots")
        return ReadNumber(key, value, 255, m_slots, error) ? Key::Read : Key::Bad;
    if (base != "report")
        return Key::Unknown;
    std::vector<Step> steps;
    if (value != "none") {
        for (const std::string& text : Fields(value)) {
            Step step;
            const auto after = text.find(" after ");
            const std::string status = Trimmed(text.substr(0, after));
            if (!ParseStatus(status, step.status) ||
                (after != std::string::npos &&
                 !ParseAmount(Trimmed(text.substr(after + 7)), "ms", step.delayMs))) {
                error = "report wants delivered, pending, failed, expired or a TP-ST value, each with an "
                        "optional \"after N ms\", or none";
                return Key::Bad;
            }
            steps.push_back(step);
        }
    }
    (part ? m_partSteps[part] : m_steps) = steps;
    return Key::Read;
}

void StatusReports::Plan(const ReceivedPart& part, size_t slot, Clock::time_point due,
                         PhoneOutbox& outbox) const
{
    if (!part.statusReport)
        return;
    const auto planned = m_partSteps.find(part.index);
    for (const Step& step : planned != m_partSteps.end() ? planned->second : m_steps) {
        PhoneOutbox::Item report;
        report.kind = PhoneOutbox::Item::Report;
        report.due = due + milliseconds(step.delayMs);
        report.part = int(slot);
        report.status = step.status;
        report.submitTime = WallClock();
        outbox.Add(std::move(report));
    }
}

void StatusReports::Send(const PhoneOutbox::Item& planned, const std::vector<ReceivedPart>& parts,
                         const std::string& serviceCentre, bool textMode, Clock::time_point now,
                         PhoneOutbox& outbox, PhoneRecord& record)
{
    const ReceivedPart& part = parts[size_t(planned.part)];
    SentReport report;
    report.part = part.index;
    report.reference = part.reference;
    report.status = planned.status;
    report.submitTime = planned.submitTime;
    report.dischargeTime = std::max(WallClock(), planned.submitTime);
    StatusReportEncoder::Report fields;
    fields.serviceCentre = serviceCentre;
    fields.reference = part.reference;
    fields.recipient = part.number;
    fields.submitTime = report.submitTime;
    fields.dischargeTime = report.dischargeTime;
    fields.zoneMinutes = StatusReportEncoder::LocalZoneMinutes(report.dischargeTime);
    fields.status = planned.status;
    report.hex = StatusReportEncoder::Encode(fields);
    report.tpduOctets = StatusReportEncoder::TpduOctets(report.hex);

    std::string route = "dropped";
    if (m_routing == 1) {
        report.route = SentReport::Route::Unsolicited;
        route = "unsolicited";
        m_reports.push_back(report);
        std::string line;
        if (!textMode) {
            line = "+CDS: " + std::to_string(report.tpduOctets) + "\r\n" + report.hex;
        } else {
            line = "+CDS: 6," + std::to_string(report.reference) + ",\"" + part.number + "\"," +
                   (part.number.starts_with('+') ? "145," : "129,") + TextModeTime(report.submitTime) + "," +
                   TextModeTime(report.dischargeTime) + "," + std::to_string(report.status);
        }
        outbox.Add(PhoneOutbox::Item::Unsolicited, now, "\r\n" + line + "\r\n");
    } else if (m_routing == 2 && int(m_stored.size()) < m_slots) {
        int index = 1;
        while (m_stored.count(index))
            ++index;
        report.route = SentReport::Route::Stored;
        report.storedIndex = index;
        route = "stored";
        m_stored[index] = Stored{report.hex, false, m_reports.size()};
        m_reports.push_back(report);
        outbox.Add(PhoneOutbox::Item::Unsolicited, now,
                   "\r\n+CDSI: \"SR\"," + std::to_string(index) + "\r\n");
    } else {
        m_reports.push_back(report);
    }
    record.Report(report.part, report.reference, report.status, report.hex, route);
}

std::optional<std::string> StatusReports::Answer(const std::string& command, const std::string& upper,
                                                 const SimNetwork& sim,
                                                 const std::vector<ReceivedPart>& parts, bool textMode)
{
    const auto argumentsOf = [&](size_t prefix) { return Fields(command.substr(prefix)); };
    if (upper.starts_with("AT+CNMI=")) {
        auto fields = argumentsOf(8);
        auto current = Fields(m_cnmi);
        int ds = m_routing;
        for (size_t i = 0; i < fields.size() && i < current.size(); ++i) {
            int value = 0;
            if (fields[i].empty())
                continue;
            if (!ParseCount(fields[i], value) || value > 3)
                return CmsError(303);
            current[i] = fields[i];
            if (i == 3) {
                if (value > 2)
                    return CmsError(303);
                ds = value;
            }
        }
        m_routing = ds;
        m_cnmi = current[0] + "," + current[1] + "," + current[2] + "," + current[3] + "," + current[4];
        return Reply({});
    } else if (upper == "AT+CNMI?") {
        return Reply({"+CNMI: " + m_cnmi});
    } else if (upper.starts_with("AT+CPMS")) {
        if (sim.Locked())
            return CmsError(sim.LockedCms());
        const std::string used = std::to_string(m_stored.size()) + "," + std::to_string(m_slots);
        const std::string others = ",0," + std::to_string(m_slots);
        if (upper == "AT+CPMS?")
            return Reply({"+CPMS: \"SR\"," + used + ",\"SM\"" + others + ",\"SM\"" + others});
        if (upper.starts_with("AT+CPMS="))
            return Reply({"+CPMS: " + used + others + others});
        return Reply({}, "ERROR");
    } else if (upper.starts_with("AT+CMGR=") || upper.starts_with("AT+CMGD=")) {
        if (sim.Locked())
            return CmsError(sim.LockedCms());
        const auto fields = argumentsOf(8);
        int index = 0;
        int flag = 0;
        if (fields.empty() || !ParseCount(fields[0], index) ||
            (fields.size() > 1 && (!ParseCount(fields[1], flag) || flag > 4)))
            return CmsError(321);
        if (upper.starts_with("AT+CMGD") && flag > 0) {
            for (auto it = m_stored.begin(); it != m_stored.end();)
                it = flag == 4 || it->second.read ? m_stored.erase(it) : std::next(it);
            return Reply({});
        }
        const auto found = m_stored.find(index);
        if (found == m_stored.end())
            return CmsError(321);
        if (upper.starts_with("AT+CMGD")) {
            m_stored.erase(found);
            return Reply({});
        }
        const std::string text = ReportText(m_reports[found->second.report], false, index, parts, textMode);
        found->second.read = true;
        return Reply({text});
    } else if (upper == "AT+CMGL" || upper.starts_with("AT+CMGL=")) {
        if (sim.Locked())
            return CmsError(sim.LockedCms());
        const std::string which =
            upper.size() > 8 ? Unquoted(upper.substr(8)) : (textMode ? "REC UNREAD" : "0");
        std::vector<std::string> lines;
        for (auto& [index, stored] : m_stored) {
            const bool wanted = which == "4" || which == "ALL" ||
                                ((which == "0" || which == "REC UNREAD") && !stored.read) ||
                                ((which == "1" || which == "REC READ") && stored.read);
            if (!wanted)
                continue;
            lines.push_back(ReportText(m_reports[stored.report], true, index, parts, textMode));
            stored.read = true;
        }
        return Reply(lines);
    }
    return std::nullopt;
}

std::string StatusReports::ReportText(const SentReport& report, bool listing, int index,
                                      const std::vector<ReceivedPart>& parts, bool textMode) const
{
    const auto found = m_stored.find(index);
    const bool read = found != m_stored.end() && found->second.read;
    const std::string prefix =
        std::string(listing ? "+CMGL: " : "+CMGR: ") + (listing ? std::to_string(index) + "," : "");
    if (!textMode)
        return prefix + (read ? "1" : "0") + ",," + std::to_string(report.tpduOctets) + "\r\n" + report.hex;
    const ReceivedPart& part = *std::find_if(parts.begin(), parts.end(),
                                             [&](const ReceivedPart& p) { return p.index == report.part; });
    return prefix + (read ? "\"REC READ\"" : "\"REC UNREAD\"") + ",6," + std::to_string(report.reference) +
           ",\"" + part.number + "\"," + (part.number.starts_with('+') ? "145" : "129") + "," +
           TextModeTime(report.submitTime) + "," + TextModeTime(report.dischargeTime) + "," +
           std::to_string(report.status);
}

} // namespace quillon
