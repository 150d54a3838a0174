#include "FakePhone.h"

#include "GsmText.h"
#include "StatusReportEncoder.h"
#include "SubmitPduDecoder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <sstream>
#include <string_view>

namespace quillon {

namespace {

using std::chrono::milliseconds;

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A '#' inside quotes belongs to a name, not to a comment.
std::string WithoutComment(const std::string& line)
{
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == '#' && !quoted)
            return line.substr(0, i);
    }
    return line;
}

bool ParseCount(const std::string& text, int& value)
{
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || n < 0 || n > 1000000)
        return false;
    value = static_cast<int>(n);
    return true;
}

// "N unit" with the unit named: "3 asks", "1500 ms".
bool ParseAmount(const std::string& text, const std::string& unit, int& value)
{
    const auto space = text.find(' ');
    return space != std::string::npos && Trimmed(text.substr(space)) == unit &&
           ParseCount(text.substr(0, space), value);
}

// The index an entry line starts with, or -1 when it has none.
int EntryIndex(const std::string& entry)
{
    int index = -1;
    return ParseCount(Trimmed(entry.substr(0, entry.find(','))), index) ? index : -1;
}

std::vector<std::string> Fields(const std::string& text)
{
    std::vector<std::string> fields;
    std::istringstream in(text);
    std::string field;
    while (std::getline(in, field, ','))
        fields.push_back(Trimmed(field));
    if (!text.empty() && text.back() == ',')
        fields.emplace_back();
    return fields;
}

std::string Unquoted(const std::string& text)
{
    const std::string t = Trimmed(text);
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
        return t.substr(1, t.size() - 2);
    return t;
}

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

std::string CmeText(int code)
{
    switch (code) {
    case 3:
        return "operation not allowed";
    case 4:
        return "operation not supported";
    case 10:
        return "SIM not inserted";
    case 11:
        return "SIM PIN required";
    case 12:
        return "SIM PUK required";
    case 16:
        return "incorrect password";
    default:
        return std::to_string(code);
    }
}

// Code points up to the limit as bytes, the others as "?".
std::string ToBytes(const std::u32string& text, char32_t limit)
{
    std::string out;
    for (char32_t c : text)
        out.push_back(c <= limit ? static_cast<char>(c) : '?');
    return out;
}

} // namespace

std::string FakePhone::InCharacterSet(const std::string& utf8) const
{
    const std::string set = Upper(m_characterSet);
    if (set == "GSM")
        return GsmText::ToGsm(GsmText::CodePoints(utf8));
    if (set == "UCS2")
        return GsmText::ToHexUcs2(GsmText::CodePoints(utf8));
    if (set == "IRA")
        return ToBytes(GsmText::CodePoints(utf8), 0x7F);
    if (set == "8859-1")
        return ToBytes(GsmText::CodePoints(utf8), 0xFF);
    return utf8;
}

std::string FakePhone::EntryLine(const std::string& entry) const
{
    // INDEX,"NUMBER",TYPE,"NAME": the name lies between the third quote and the last.
    size_t open = std::string::npos;
    for (int quote = 0, at = -1; quote < 3; ++quote) {
        const size_t next = entry.find('"', size_t(at + 1));
        if (next == std::string::npos)
            return "+CPBR: " + entry;
        at = int(next);
        open = next;
    }
    const size_t close = entry.rfind('"');
    if (close <= open)
        return "+CPBR: " + entry;
    return "+CPBR: " + entry.substr(0, open + 1) + InCharacterSet(entry.substr(open + 1, close - open - 1)) +
           entry.substr(close);
}

bool FakePhone::LoadScript(const std::string& text, std::string& error)
{
    std::string body = text;
    if (body.starts_with("\xEF\xBB\xBF"))
        body.erase(0, 3);
    std::istringstream lines(body);
    std::string line;
    int number = 0;
    m_entryStorages.clear();
    while (std::getline(lines, line)) {
        ++number;
        std::string reason;
        if (!ParseLine(Trimmed(WithoutComment(line)), number, reason)) {
            error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    for (const auto& [at, name] : m_entryStorages) {
        if (std::find(m_storageOrder.begin(), m_storageOrder.end(), name) == m_storageOrder.end()) {
            error = "line " + std::to_string(at) + ": no storage line for " + name;
            return false;
        }
    }
    if (m_selected.empty() && !m_storageOrder.empty())
        m_selected = m_storageOrder.front();
    return true;
}

bool FakePhone::OpenRecord(const std::string& path, std::string& error)
{
    return m_record.Open(path, error);
}

bool FakePhone::ParseLine(const std::string& line, int number, std::string& error)
{
    if (line.empty())
        return true;
    const auto equals = line.find('=');
    if (equals == std::string::npos) {
        error = "expected key=value";
        return false;
    }
    const std::string key = Trimmed(line.substr(0, equals));
    const std::string value = Trimmed(line.substr(equals + 1));

    if (key.starts_with("storage ") || key.starts_with("entry ")) {
        const bool isStorage = key.starts_with("storage ");
        const std::string name = Upper(Trimmed(key.substr(key.find(' '))));
        if (name.empty()) {
            error = "missing storage name";
            return false;
        }
        if (!isStorage) {
            m_storages[name].entries.push_back(value);
            m_entryStorages.emplace_back(number, name);
            return true;
        }
        if (std::find(m_storageOrder.begin(), m_storageOrder.end(), name) == m_storageOrder.end())
            m_storageOrder.push_back(name);
        Storage& storage = m_storages[name];
        if (value == "error") {
            storage.kind = Storage::CmeError;
        } else if (value == "plain-error") {
            storage.kind = Storage::PlainError;
        } else if (value.starts_with('(') && value.find(')') != std::string::npos) {
            storage.kind = Storage::Range;
            // A bare range gets the usual number and name lengths.
            storage.range = value.ends_with(')') ? value + ",20,14" : value;
        } else {
            error = "storage wants (first-last), error or plain-error";
            return false;
        }
        return true;
    }
    if (key == "manufacturer") {
        m_manufacturer = value;
    } else if (key == "model") {
        m_model = value;
    } else if (key == "baud") {
        m_baudRates.clear();
        std::istringstream rates(value);
        std::string rate;
        while (std::getline(rates, rate, ',')) {
            int baud = 0;
            if (!ParseCount(Trimmed(rate), baud) || baud == 0) {
                error = "bad rate \"" + rate + "\"";
                return false;
            }
            m_baudRates.push_back(baud);
        }
    } else if (key == "ignore-first" || key == "silent-after") {
        int count = 0;
        if (!ParseCount(value, count)) {
            error = "bad count \"" + value + "\"";
            return false;
        }
        (key == "ignore-first" ? m_ignoreFirst : m_silentAfter) = count;
    } else if (key == "charset") {
        if (value.empty() || value.find('"') != std::string::npos) {
            error = "charset wants a name such as GSM, IRA, UCS2 or 8859-1";
            return false;
        }
        m_characterSet = value;
    } else if (key == "unsolicited") {
        m_unsolicited.push_back(value);
    } else if (key == "echo") {
        if (value != "on" && value != "off" && value != "ate") {
            error = "echo wants on, off or ate";
            return false;
        }
        m_echoMode = value == "on" ? Echo::On : value == "off" ? Echo::Off : Echo::Ate;
        m_echo = m_echoMode != Echo::Off;
    } else {
        return ParseModemLine(key, value, error);
    }
    return true;
}

bool FakePhone::ParseModemLine(const std::string& key, const std::string& value, std::string& error)
{
    auto count = [&](int& target, int limit = 1000000) {
        int n = 0;
        if (!ParseCount(value, n) || n > limit) {
            error = key + " wants a number up to " + std::to_string(limit) + ", not \"" + value + "\"";
            return false;
        }
        target = n;
        return true;
    };
    // "refuse part 2", "report part 3": the part's number after the word "part".
    int part = 0;
    std::string base = key;
    if (const auto at = key.find(" part "); at != std::string::npos) {
        base = key.substr(0, at);
        if (!ParseCount(Trimmed(key.substr(at + 6)), part) || part == 0) {
            error = "bad part number in \"" + key + "\"";
            return false;
        }
    }
    if ((base == "refuse" || base == "report") && part == 0 && key != "report") {
        error = key + " wants \"part N\"";
        return false;
    }

    if (key == "cmee") {
        return count(m_cmee, 2);
    } else if (key == "pin") {
        if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) {
            error = "pin wants digits";
            return false;
        }
        m_pin = value;
        m_sim = Sim::Pin;
    } else if (key == "sim") {
        if (value == "ready")
            m_sim = Sim::Ready;
        else if (value == "puk")
            m_sim = Sim::Puk;
        else if (value == "missing")
            m_sim = Sim::Missing;
        else {
            error = "sim wants ready, puk or missing";
            return false;
        }
    } else if (key == "registration") {
        static const std::pair<const char*, int> kStates[] = {
            {"home", 1}, {"roaming", 5}, {"searching", 2}, {"denied", 3}, {"none", 0}};
        const auto space = value.find(' ');
        const std::string state = value.substr(0, space);
        const auto found = std::find_if(std::begin(kStates), std::end(kStates),
                                        [&](const auto& s) { return state == s.first; });
        const std::string rest = space == std::string::npos ? "" : Trimmed(value.substr(space));
        int amount = 0;
        m_lateAsks = 0;
        m_lateMs = 0;
        if (found == std::end(kStates) ||
            !(rest.empty() ||
              (rest.starts_with("after ") && (ParseAmount(Trimmed(rest.substr(6)), "asks", amount) ||
                                              ParseAmount(Trimmed(rest.substr(6)), "ms", amount))))) {
            error = "registration wants home, roaming, searching, denied or none, then \"after N asks\" or "
                    "\"after N ms\"";
            return false;
        }
        m_registeredStat = found->second;
        (rest.ends_with("asks") ? m_lateAsks : m_lateMs) = amount;
    } else if (key == "lte") {
        if (value != "on" && value != "off" && value != "only") {
            error = "lte wants on, off or only";
            return false;
        }
        m_lte = value == "on" ? Lte::On : value == "off" ? Lte::Off : Lte::Only;
    } else if (key == "operator") {
        m_operator = value;
    } else if (key == "signal") {
        const auto fields = Fields(value);
        int rssi = 0;
        int ber = 0;
        if (fields.size() != 2 || !ParseCount(fields[0], rssi) || !ParseCount(fields[1], ber)) {
            error = "signal wants RSSI,BER";
            return false;
        }
        m_signal = fields[0] + "," + fields[1];
    } else if (key == "service-centre") {
        if (value != "none" &&
            (value.empty() || value.find_first_not_of("+0123456789") != std::string::npos)) {
            error = "service-centre wants a number or none";
            return false;
        }
        m_serviceCentre = value == "none" ? "" : value;
    } else if (key == "reference") {
        return count(m_nextReference, 255);
    } else if (key == "reply-delay") {
        return count(m_replyDelayMs);
    } else if (key == "send-delay") {
        return count(m_sendDelayMs);
    } else if (key == "cancel-answer") {
        if (value != "ok" && value != "none") {
            error = "cancel-answer wants ok or none";
            return false;
        }
        m_cancelAnswersOk = value == "ok";
    } else if (key == "report-slots") {
        return count(m_reportSlots, 255);
    } else if (base == "refuse") {
        int code = 0;
        if (value != "silent" && (!ParseCount(value, code) || code > 999)) {
            error = "refuse wants a +CMS ERROR code or silent";
            return false;
        }
        m_partRefusals[part] = value;
    } else if (base == "report") {
        std::vector<ReportStep> steps;
        if (value != "none") {
            for (const std::string& step : Fields(value)) {
                ReportStep s;
                const auto after = step.find(" after ");
                const std::string status = Trimmed(step.substr(0, after));
                if (!ParseStatus(status, s.status) ||
                    (after != std::string::npos &&
                     !ParseAmount(Trimmed(step.substr(after + 7)), "ms", s.delayMs))) {
                    error = "report wants delivered, pending, failed, expired or a TP-ST value, each with an "
                            "optional \"after N ms\", or none";
                    return false;
                }
                steps.push_back(s);
            }
        }
        (part ? m_partReports[part] : m_reportSteps) = steps;
    } else if (key == "pull-cable") {
        const auto space = value.find(' ');
        const std::string how = value.substr(0, space);
        const std::string what = space == std::string::npos ? "" : Trimmed(value.substr(space));
        int n = 0;
        if (how == "on" && !what.empty()) {
            m_pullOn.push_back(Upper(what));
        } else if ((how == "after-part" || how == "during-part") && ParseCount(what, n) && n > 0) {
            (how == "after-part" ? m_pullAfterPart : m_pullDuringPart) = n;
        } else if (how == "after" && ParseAmount(what, "ms", n)) {
            m_pullAfterMs = n;
        } else {
            error = "pull-cable wants after-part N, during-part N, on COMMAND or after N ms";
            return false;
        }
    } else {
        error = "unknown key \"" + key + "\"";
        return false;
    }
    return true;
}

std::string FakePhone::Receive(const std::string& bytes)
{
    return Receive(bytes, Clock::now());
}

std::string FakePhone::Receive(const std::string& bytes, Clock::time_point now)
{
    for (char c : bytes) {
        if (m_cablePulled)
            break;
        if (m_input != Input::Command) {
            PromptByte(c, now);
            continue;
        }
        if (c == '\n')
            continue;
        if (c != '\r') {
            m_pending += c;
            continue;
        }
        const std::string command = m_pending;
        m_pending.clear();
        Command(command, now);
    }
    return TakeDue(now);
}

std::string FakePhone::Answer(const std::string& command)
{
    const auto now = Clock::now();
    Command(command, now);
    return TakeDue(now);
}

void FakePhone::Command(const std::string& raw, Clock::time_point now)
{
    const std::string command = Trimmed(raw);
    if (command.empty() || m_cablePulled)
        return;
    ++m_commandsSeen;
    m_commandLog.push_back(command);
    if (!m_firstCommandAt) {
        m_firstCommandAt = now;
        if (m_sim == Sim::Ready)
            SimReady(now);
        if (m_pullAfterMs >= 0)
            Queue(Pending::Close, now + milliseconds(m_pullAfterMs));
    }
    const std::string upper = Upper(command);
    for (const auto& trigger : m_pullOn) {
        if (upper.starts_with(trigger)) {
            Queue(Pending::Close, AnswerTime(now, m_replyDelayMs));
            return;
        }
    }
    // A phone listening at another speed sees only noise and keeps quiet.
    if (upper == "ATE0" && m_echoOffSeen++ < m_ignoreFirst)
        return;

    // The echo is of the characters as they came, before the command runs (ATE1 is not echoed).
    if (m_echo)
        Queue(Pending::Answer, AnswerTime(now, 0), command + "\r");
    std::string out;
    for (const auto& line : m_unsolicited)
        out += "\r\n" + line + "\r\n";
    m_unsolicited.clear();
    out += CommandAnswer(command, upper, now);
    Queue(Pending::Answer, AnswerTime(now, m_replyDelayMs), out);
}

std::string FakePhone::CommandAnswer(const std::string& command, const std::string& upper,
                                     Clock::time_point now)
{
    const bool simLocked = m_sim != Sim::Ready;
    const int simCme = m_sim == Sim::Missing ? 10 : m_sim == Sim::Puk ? 12 : 11;
    if (upper == "AT" || upper == "ATZ") {
        return Reply({});
    } else if (upper == "ATE0" || upper == "ATE1") {
        if (m_echoMode == Echo::Ate)
            m_echo = upper == "ATE1";
        return Reply({});
    } else if (upper == "AT+CGMI") {
        return Reply({m_manufacturer});
    } else if (upper == "AT+CGMM" || upper == "ATI") {
        return Reply({m_model});
    } else if (upper == "AT+CSCS?" && !m_characterSet.empty()) {
        return Reply({"+CSCS: \"" + m_characterSet + "\""});
    } else if (upper.starts_with("AT+CMEE=")) {
        int mode = 0;
        if (!ParseCount(upper.substr(8), mode) || mode > 2)
            return Reply({}, "ERROR");
        m_cmee = mode;
        return Reply({});
    } else if (upper == "AT+CMEE?") {
        return Reply({"+CMEE: " + std::to_string(m_cmee)});
    } else if (upper == "AT+CPIN?") {
        switch (m_sim) {
        case Sim::Ready:
            return Reply({"+CPIN: READY"});
        case Sim::Pin:
            return Reply({"+CPIN: SIM PIN"});
        case Sim::Puk:
            return Reply({"+CPIN: SIM PUK"});
        case Sim::Missing:
            return CmeError(10);
        }
    } else if (upper.starts_with("AT+CPIN=")) {
        const auto fields = Fields(command.substr(8));
        if (m_sim == Sim::Missing || m_sim == Sim::Puk)
            return CmeError(simCme);
        if (m_sim == Sim::Ready)
            return CmeError(3);
        if (!fields.empty() && Unquoted(fields[0]) == m_pin) {
            SimReady(now);
            return Reply({});
        }
        if (++m_wrongPins >= 3)
            m_sim = Sim::Puk;
        return CmeError(16);
    } else if (upper.starts_with("AT+CREG=") || upper.starts_with("AT+CEREG=")) {
        int mode = 0;
        if (!ParseCount(upper.substr(upper.find('=') + 1), mode) || mode > 2 ||
            (upper.starts_with("AT+CEREG") && m_lte == Lte::Off))
            return Reply({}, "ERROR");
        (upper.starts_with("AT+CREG") ? m_cregMode : m_ceregMode) = mode;
        return Reply({});
    } else if (upper == "AT+CREG?") {
        const int stat = RegistrationStat(m_lte != Lte::Only, now);
        return Reply({RegistrationLine("+CREG: " + std::to_string(m_cregMode) + ",", m_cregMode,
                                       m_lte == Lte::Only ? 0 : stat)});
    } else if (upper == "AT+CEREG?" && m_lte != Lte::Off) {
        const int stat = RegistrationStat(true, now);
        return Reply({RegistrationLine("+CEREG: " + std::to_string(m_ceregMode) + ",", m_ceregMode, stat)});
    } else if (upper == "AT+COPS?") {
        const int stat = RegistrationStat(false, now);
        return Reply(
            {stat == 1 || stat == 5 ? "+COPS: 0,0,\"" + m_operator + "\"" : std::string("+COPS: 0")});
    } else if (upper == "AT+CSQ") {
        return Reply({"+CSQ: " + m_signal});
    } else if (upper.starts_with("AT+CPBS=\"") && upper.ends_with("\"") && upper.size() > 10) {
        if (simLocked)
            return CmeError(simCme);
        const std::string name = upper.substr(9, upper.size() - 10);
        const auto found = m_storages.find(name);
        if (found == m_storages.end())
            return Reply({}, "ERROR");
        if (found->second.kind == Storage::CmeError)
            return CmeError(10);
        if (found->second.kind == Storage::PlainError)
            return Reply({}, "ERROR");
        m_selected = name;
        return Reply({});
    } else if (upper == "AT+CPBR=?") {
        if (simLocked)
            return CmeError(simCme);
        const auto found = m_storages.find(m_selected);
        if (found == m_storages.end() || found->second.kind != Storage::Range)
            return Reply({}, "ERROR");
        return Reply({"+CPBR: " + found->second.range});
    } else if (upper.starts_with("AT+CPBR=")) {
        if (simLocked)
            return CmeError(simCme);
        return Listing(command.substr(8));
    }
    return SmsAnswer(command, upper);
}

// 3GPP TS 27.005: the SMS commands.
std::string FakePhone::SmsAnswer(const std::string& command, const std::string& upper)
{
    const int simCms = m_sim == Sim::Missing ? 310 : m_sim == Sim::Puk ? 316 : 311;
    const bool simLocked = m_sim != Sim::Ready;
    auto argumentsOf = [&](size_t prefix) { return Fields(command.substr(prefix)); };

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
    } else if (upper.starts_with("AT+CNMI=")) {
        auto fields = argumentsOf(8);
        auto current = Fields(m_cnmi);
        int ds = m_reportRouting;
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
        m_reportRouting = ds;
        m_cnmi = current[0] + "," + current[1] + "," + current[2] + "," + current[3] + "," + current[4];
        return Reply({});
    } else if (upper == "AT+CNMI?") {
        return Reply({"+CNMI: " + m_cnmi});
    } else if (upper == "AT+CSCA?") {
        if (simLocked)
            return CmsError(simCms);
        return Reply(
            {"+CSCA: \"" + m_serviceCentre + "\"," + (m_serviceCentre.starts_with('+') ? "145" : "129")});
    } else if (upper.starts_with("AT+CSCA=")) {
        if (simLocked)
            return CmsError(simCms);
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
    } else if (upper.starts_with("AT+CPMS")) {
        if (simLocked)
            return CmsError(simCms);
        const std::string used = std::to_string(m_stored.size()) + "," + std::to_string(m_reportSlots);
        const std::string others = ",0," + std::to_string(m_reportSlots);
        if (upper == "AT+CPMS?")
            return Reply({"+CPMS: \"SR\"," + used + ",\"SM\"" + others + ",\"SM\"" + others});
        if (upper.starts_with("AT+CPMS="))
            return Reply({"+CPMS: " + used + others + others});
        return Reply({}, "ERROR");
    } else if (upper.starts_with("AT+CMGS=")) {
        if (simLocked)
            return CmsError(simCms);
        const std::string argument = Trimmed(command.substr(8));
        if (m_smsMode == 0) {
            int length = 0;
            if (!ParseCount(argument, length) || length == 0 || length > 180)
                return CmsError(304);
            m_promptLength = length;
            m_input = Input::PduPrompt;
        } else {
            const auto fields = Fields(argument);
            if (fields.empty() || fields[0].size() < 3 || !fields[0].starts_with('"') ||
                !fields[0].ends_with('"'))
                return CmsError(305);
            m_promptNumber = Unquoted(fields[0]);
            if (fields.size() > 1 && fields[1] == "145" && !m_promptNumber.starts_with('+'))
                m_promptNumber.insert(0, "+");
            m_input = Input::TextPrompt;
        }
        m_promptBody.clear();
        return "\r\n> ";
    } else if (upper.starts_with("AT+CMGR=") || upper.starts_with("AT+CMGD=")) {
        if (simLocked)
            return CmsError(simCms);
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
        const std::string text = ReportText(m_reports[found->second.report], false, index);
        found->second.read = true;
        return Reply({text});
    } else if (upper == "AT+CMGL" || upper.starts_with("AT+CMGL=")) {
        if (simLocked)
            return CmsError(simCms);
        const std::string which =
            upper.size() > 8 ? Unquoted(upper.substr(8)) : (m_smsMode ? "REC UNREAD" : "0");
        std::vector<std::string> lines;
        for (auto& [index, stored] : m_stored) {
            const bool wanted = which == "4" || which == "ALL" ||
                                ((which == "0" || which == "REC UNREAD") && !stored.read) ||
                                ((which == "1" || which == "REC READ") && stored.read);
            if (!wanted)
                continue;
            lines.push_back(ReportText(m_reports[stored.report], true, index));
            stored.read = true;
        }
        return Reply(lines);
    }
    return Reply({}, "ERROR");
}

std::string FakePhone::ReportText(const SentReport& report, bool listing, int index) const
{
    const auto found = m_stored.find(index);
    const bool read = found != m_stored.end() && found->second.read;
    const std::string prefix =
        std::string(listing ? "+CMGL: " : "+CMGR: ") + (listing ? std::to_string(index) + "," : "");
    if (m_smsMode == 0)
        return prefix + (read ? "1" : "0") + ",," + std::to_string(report.tpduOctets) + "\r\n" + report.hex;
    const ReceivedPart& part = *std::find_if(m_parts.begin(), m_parts.end(),
                                             [&](const ReceivedPart& p) { return p.index == report.part; });
    return prefix + (read ? "\"REC READ\"" : "\"REC UNREAD\"") + ",6," + std::to_string(report.reference) +
           ",\"" + part.number + "\"," + (part.number.starts_with('+') ? "145" : "129") + "," +
           TextModeTime(report.submitTime) + "," + TextModeTime(report.dischargeTime) + "," +
           std::to_string(report.status);
}

void FakePhone::SimReady(Clock::time_point now)
{
    m_sim = Sim::Ready;
    m_simReadyAt = now;
    if (m_lateMs > 0)
        Queue(Pending::Registration, now + milliseconds(m_lateMs));
}

int FakePhone::RegistrationStat(bool ask, Clock::time_point now)
{
    if (m_sim != Sim::Ready || !m_simReadyAt)
        return 0;
    if (ask)
        ++m_registrationAsks;
    const bool byAsks = m_lateAsks == 0 || m_registrationAsks > m_lateAsks;
    const bool byTime = now >= *m_simReadyAt + milliseconds(m_lateMs);
    return byAsks && byTime ? m_registeredStat : 2;
}

// 27.007 7.2: the cell's area and id follow the state in mode 2 once the phone is registered.
std::string FakePhone::RegistrationLine(const std::string& name, int mode, int stat) const
{
    return name + std::to_string(stat) + (mode == 2 && (stat == 1 || stat == 5) ? ",\"00A1\",\"1B2C\"" : "");
}

void FakePhone::PromptByte(char c, Clock::time_point now)
{
    if (c == '\x1A') {
        Submit(now);
    } else if (c == '\x1B') {
        m_input = Input::Command;
        ++m_cancels;
        if (m_echo && !m_promptBody.empty())
            Queue(Pending::Answer, AnswerTime(now, 0), m_promptBody);
        if (m_cancelAnswersOk)
            Queue(Pending::Answer, AnswerTime(now, m_replyDelayMs), Reply({}));
    } else if (m_input == Input::TextPrompt && c == '\r') {
        // Text mode takes the text a line at a time, prompting again for each.
        m_promptBody += '\r';
        Queue(Pending::Answer, AnswerTime(now, m_replyDelayMs), "\r\n> ");
    } else if (c != '\r' && c != '\n') {
        m_promptBody += c;
    }
}

void FakePhone::Submit(Clock::time_point now)
{
    const Input input = m_input;
    m_input = Input::Command;
    const int index = ++m_partsHandedOver;
    if (m_echo && !m_promptBody.empty())
        Queue(Pending::Answer, AnswerTime(now, 0), m_promptBody);

    ReceivedPart part;
    if (input == Input::PduPrompt) {
        std::string error;
        auto decoded = SubmitPduDecoder::Decode(m_promptBody, error);
        if (!decoded) {
            Refuse(index, CmsError(304), error, now);
            return;
        }
        if (decoded->tpduOctets != m_promptLength) {
            Refuse(index, CmsError(304),
                   "AT+CMGS=" + std::to_string(m_promptLength) + " but the TPDU has " +
                       std::to_string(decoded->tpduOctets) + " octets",
                   now);
            return;
        }
        part = *decoded;
    } else {
        part.textMode = true;
        part.number = m_promptNumber;
        part.numberType = m_promptNumber.starts_with('+') ? 0x91 : 0x81;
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
        std::string text = m_promptBody;
        if (!GsmText::IsUtf8(text)) {
            std::u32string latin1(text.begin(), text.end());
            for (auto& c : latin1)
                c &= 0xFF;
            text = GsmText::Utf8(latin1);
        }
        part.text = text;
    }
    part.index = index;
    const int stat = RegistrationStat(false, now);
    if (stat != 1 && stat != 5) {
        Refuse(index, CmsError(331), "not registered", now);
        return;
    }
    if (const auto refusal = m_partRefusals.find(index); refusal != m_partRefusals.end()) {
        if (refusal->second == "silent")
            Refuse(index, "", "no answer, as the script says", now);
        else
            Refuse(index, CmsError(std::atoi(refusal->second.c_str())), "refused, as the script says", now);
        return;
    }
    Accept(std::move(part), now);
}

void FakePhone::Accept(ReceivedPart part, Clock::time_point now)
{
    part.reference = m_nextReference;
    m_nextReference = (m_nextReference + 1) % 256;
    m_parts.push_back(part);
    const size_t message = m_assembler.Add(part);
    m_record.Part(part);
    if (Messages()[message].complete)
        m_record.Message(Messages()[message]);

    const auto due = AnswerTime(now, m_replyDelayMs + m_sendDelayMs);
    if (m_pullDuringPart == part.index) {
        // The network has the part, the program never hears so.
        Queue(Pending::Close, due);
        return;
    }
    Queue(Pending::Answer, due, Reply({"+CMGS: " + std::to_string(part.reference)}));
    if (m_pullAfterPart == part.index) {
        Queue(Pending::Close, due);
        return;
    }
    if (!part.statusReport)
        return;
    const auto planned = m_partReports.find(part.index);
    for (const ReportStep& step : planned != m_partReports.end() ? planned->second : m_reportSteps) {
        Pending report;
        report.kind = Pending::Report;
        report.due = due + milliseconds(step.delayMs);
        report.part = int(m_parts.size() - 1);
        report.status = step.status;
        report.submitTime = WallClock();
        Queue(std::move(report));
    }
}

void FakePhone::Refuse(int index, const std::string& answer, const std::string& reason, Clock::time_point now)
{
    m_refusals.push_back("part " + std::to_string(index) + ": " +
                         (answer.empty() ? "no answer" : Trimmed(answer)) + ": " + reason);
    m_record.Refused(index, Trimmed(answer), reason);
    if (!answer.empty())
        Queue(Pending::Answer, AnswerTime(now, m_replyDelayMs + m_sendDelayMs), answer);
}

void FakePhone::SendReport(const Pending& item, Clock::time_point now)
{
    const ReceivedPart& part = m_parts[size_t(item.part)];
    SentReport report;
    report.part = part.index;
    report.reference = part.reference;
    report.status = item.status;
    report.submitTime = item.submitTime;
    report.dischargeTime = std::max(WallClock(), item.submitTime);
    StatusReportEncoder::Report fields;
    fields.serviceCentre = m_serviceCentre;
    fields.reference = part.reference;
    fields.recipient = part.number;
    fields.submitTime = report.submitTime;
    fields.dischargeTime = report.dischargeTime;
    fields.zoneMinutes = StatusReportEncoder::LocalZoneMinutes(report.dischargeTime);
    fields.status = item.status;
    report.hex = StatusReportEncoder::Encode(fields);
    report.tpduOctets = StatusReportEncoder::TpduOctets(report.hex);

    std::string route = "dropped";
    if (m_reportRouting == 1) {
        report.route = SentReport::Route::Unsolicited;
        route = "unsolicited";
        m_reports.push_back(report);
        std::string line;
        if (m_smsMode == 0) {
            line = "+CDS: " + std::to_string(report.tpduOctets) + "\r\n" + report.hex;
        } else {
            line = "+CDS: 6," + std::to_string(report.reference) + ",\"" + part.number + "\"," +
                   (part.number.starts_with('+') ? "145," : "129,") + TextModeTime(report.submitTime) + "," +
                   TextModeTime(report.dischargeTime) + "," + std::to_string(report.status);
        }
        Queue(Pending::Unsolicited, now, "\r\n" + line + "\r\n");
    } else if (m_reportRouting == 2 && int(m_stored.size()) < m_reportSlots) {
        int index = 1;
        while (m_stored.count(index))
            ++index;
        report.route = SentReport::Route::Stored;
        report.storedIndex = index;
        route = "stored";
        m_stored[index] = StoredReport{report.hex, false, m_reports.size()};
        m_reports.push_back(report);
        Queue(Pending::Unsolicited, now, "\r\n+CDSI: \"SR\"," + std::to_string(index) + "\r\n");
    } else {
        m_reports.push_back(report);
    }
    m_record.Report(report.part, report.reference, report.status, report.hex, route);
}

void FakePhone::PullCable()
{
    if (m_cablePulled)
        return;
    m_cablePulled = true;
    m_outbox.clear();
    m_input = Input::Command;
    m_record.CablePulled();
}

// Answers go out in the order of their commands, however long each one takes.
FakePhone::Clock::time_point FakePhone::AnswerTime(Clock::time_point now, int delayMs) const
{
    auto due = now + milliseconds(delayMs);
    for (const auto& item : m_outbox)
        if (item.kind == Pending::Answer)
            due = std::max(due, item.due);
    return due;
}

void FakePhone::Queue(Pending::Kind kind, Clock::time_point due, std::string bytes)
{
    if (kind == Pending::Answer && bytes.empty())
        return;
    Pending item;
    item.kind = kind;
    item.due = due;
    item.bytes = std::move(bytes);
    Queue(std::move(item));
}

void FakePhone::Queue(Pending item)
{
    // Items due at the same moment leave in the order they came.
    m_outbox.insert(std::upper_bound(m_outbox.begin(), m_outbox.end(), item,
                                     [](const Pending& a, const Pending& b) { return a.due < b.due; }),
                    std::move(item));
}

// An unsolicited line waits while a command runs or a message is being typed (AT+CNMI mode 2: buffered
// while the line is reserved).
bool FakePhone::Busy() const
{
    return m_input != Input::Command || std::any_of(m_outbox.begin(), m_outbox.end(), [](const Pending& p) {
               return p.kind == Pending::Answer;
           });
}

std::string FakePhone::TakeDue(Clock::time_point now)
{
    std::string out;
    for (bool moved = true; moved && !m_cablePulled;) {
        moved = false;
        for (size_t i = 0; i < m_outbox.size() && m_outbox[i].due <= now; ++i) {
            if (m_outbox[i].kind == Pending::Unsolicited && Busy())
                continue;
            const Pending item = m_outbox[i];
            m_outbox.erase(m_outbox.begin() + long(i));
            moved = true;
            switch (item.kind) {
            case Pending::Answer:
            case Pending::Unsolicited:
                out += item.bytes;
                break;
            case Pending::Report:
                SendReport(item, now);
                break;
            case Pending::Registration: {
                const int stat = RegistrationStat(false, now);
                if (m_cregMode > 0)
                    Queue(Pending::Unsolicited, now,
                          "\r\n" + RegistrationLine("+CREG: ", m_cregMode, m_lte == Lte::Only ? 0 : stat) +
                              "\r\n");
                if (m_ceregMode > 0 && m_lte != Lte::Off)
                    Queue(Pending::Unsolicited, now,
                          "\r\n" + RegistrationLine("+CEREG: ", m_ceregMode, stat) + "\r\n");
                break;
            }
            case Pending::Close:
                PullCable();
                break;
            }
            break;
        }
    }
    return out;
}

std::optional<FakePhone::Clock::time_point> FakePhone::NextDue() const
{
    const bool busy = Busy();
    for (const auto& item : m_outbox)
        if (!(item.kind == Pending::Unsolicited && busy))
            return item.due;
    return std::nullopt;
}

std::string FakePhone::Listing(const std::string& arguments)
{
    const auto comma = arguments.find(',');
    int first = 0;
    int last = 0;
    if (!ParseCount(Trimmed(arguments.substr(0, comma)), first) ||
        !ParseCount(comma == std::string::npos ? Trimmed(arguments) : Trimmed(arguments.substr(comma + 1)),
                    last) ||
        last < first)
        return Reply({}, "ERROR");
    const auto found = m_storages.find(m_selected);
    if (found == m_storages.end() || found->second.kind != Storage::Range)
        return Reply({}, "ERROR");

    std::vector<std::string> lines;
    for (const auto& entry : found->second.entries) {
        const int index = EntryIndex(entry);
        if (index >= 0 && (index < first || index > last))
            continue;
        if (m_silentAfter >= 0 && int(lines.size()) == m_silentAfter) {
            // The phone stops in the middle of the list: no more entries and no final line.
            std::string out;
            for (const auto& line : lines)
                out += "\r\n" + EntryLine(line) + "\r\n";
            return out;
        }
        lines.push_back(entry);
    }
    for (auto& line : lines)
        line = EntryLine(line);
    return Reply(lines);
}

std::string FakePhone::Reply(const std::vector<std::string>& lines, const std::string& final)
{
    std::string out;
    for (const auto& line : lines)
        out += "\r\n" + line + "\r\n";
    return out + "\r\n" + final + "\r\n";
}

std::string FakePhone::CmeError(int code) const
{
    if (m_cmee == 0)
        return "\r\nERROR\r\n";
    return "\r\n+CME ERROR: " + (m_cmee == 2 ? CmeText(code) : std::to_string(code)) + "\r\n";
}

std::string FakePhone::CmsError(int code) const
{
    return "\r\n+CMS ERROR: " + std::to_string(code) + "\r\n";
}

} // namespace quillon
