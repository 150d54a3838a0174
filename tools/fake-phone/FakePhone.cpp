#include "FakePhone.h"

#include "PhoneText.h"

#include <sstream>

namespace quillon {

using namespace PhoneText;

namespace {

using std::chrono::milliseconds;
using Item = PhoneOutbox::Item;

} // namespace

bool FakePhone::LoadScript(const std::string& text, std::string& error)
{
    std::string body = text;
    if (body.starts_with("\xEF\xBB\xBF"))
        body.erase(0, 3);
    std::istringstream lines(body);
    std::string line;
    int number = 0;
    m_phonebook.BeginScript();
    while (std::getline(lines, line)) {
        ++number;
        std::string reason;
        if (!ParseLine(Trimmed(WithoutComment(line)), number, reason)) {
            error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    return m_phonebook.EndScript(error);
}

bool FakePhone::OpenRecord(const std::string& path, std::string& error)
{
    return m_record.Open(path, error);
}

void FakePhone::AnswerOnce(const std::string& command, std::string bytes)
{
    m_answers.Add(command, std::move(bytes));
}

void FakePhone::WriteRaw(std::string bytes, Clock::time_point when)
{
    m_outbox.Add(Item::Raw, when, std::move(bytes));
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

    if (const Key read = m_phonebook.ReadKey(key, value, number, error); read != Key::Unknown)
        return read == Key::Read;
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
    } else if (key == "ignore-first") {
        if (!ParseCount(value, m_ignoreFirst)) {
            error = "bad count \"" + value + "\"";
            return false;
        }
    } else if (key == "unsolicited") {
        m_unsolicited.push_back(value);
    } else if (key == "echo") {
        if (value != "on" && value != "off" && value != "ate") {
            error = "echo wants on, off or ate";
            return false;
        }
        m_echoMode = value == "on" ? Echo::On : value == "off" ? Echo::Off : Echo::Ate;
        m_echo = m_echoMode != Echo::Off;
    } else if (key == "silent") {
        if (value != "on" && value != "off") {
            error = "silent wants on or off";
            return false;
        }
        m_silent = value == "on";
    } else if (key == "answer") {
        return m_answers.Read(value, error);
    } else {
        return ParseModemLine(key, value, error);
    }
    return true;
}

bool FakePhone::ParseModemLine(const std::string& key, const std::string& value, std::string& error)
{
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
    if (const Key read = m_sim.ReadKey(key, value, error); read != Key::Unknown)
        return read == Key::Read;
    if (const Key read = m_sms.ReadKey(key, base, part, value, error); read != Key::Unknown)
        return read == Key::Read;
    if (key == "reply-delay") {
        int delay = 0;
        if (!ReadNumber(key, value, 1000000, delay, error))
            return false;
        m_outbox.SetReplyDelay(delay);
        return true;
    }
    if (key == "pull-cable")
        return m_cable.Read(value, error);
    error = "unknown key \"" + key + "\"";
    return false;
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
        m_received += c;
        if (m_sms.Prompting()) {
            m_sms.TakeByte(c, SmsContext(now));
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
        m_sim.PowerOn(now, m_outbox);
        if (m_cable.AfterMs() >= 0)
            m_outbox.Add(Item::Close, now + milliseconds(m_cable.AfterMs()));
    }
    const std::string upper = Upper(command);
    if (m_cable.PulledBy(upper)) {
        m_outbox.Add(Item::Close, m_outbox.AnswerTime(now));
        return;
    }
    if (auto scripted = m_answers.Take(upper)) {
        m_outbox.Add(Item::Answer, m_outbox.AnswerTime(now), std::move(*scripted));
        return;
    }
    if (m_silent)
        return;
    // A phone listening at another speed sees only noise and keeps quiet.
    if (upper == "ATE0" && m_echoOffSeen++ < m_ignoreFirst)
        return;

    // The echo is of the characters as they came, before the command runs (ATE1 is not echoed).
    if (m_echo)
        m_outbox.Add(Item::Answer, m_outbox.EchoTime(now), command + "\r");
    std::string out;
    for (const auto& line : m_unsolicited)
        out += "\r\n" + line + "\r\n";
    m_unsolicited.clear();
    out += CommandAnswer(command, upper, now);
    m_outbox.Add(Item::Answer, m_outbox.AnswerTime(now), out);
}

std::string FakePhone::CommandAnswer(const std::string& command, const std::string& upper,
                                     Clock::time_point now)
{
    if (upper == "AT" || upper == "ATZ")
        return Reply({});
    if (upper == "ATE0" || upper == "ATE1") {
        if (m_echoMode == Echo::Ate)
            m_echo = upper == "ATE1";
        return Reply({});
    }
    if (upper == "AT+CGMI")
        return Reply({m_manufacturer});
    if (upper == "AT+CGMM" || upper == "ATI")
        return Reply({m_model});
    if (auto answer = m_sim.Answer(command, upper, now, m_outbox))
        return *answer;
    if (auto answer = m_phonebook.Answer(command, upper, m_sim))
        return *answer;
    if (auto answer = m_sms.Answer(command, upper, SmsContext(now)))
        return *answer;
    return Reply({}, "ERROR");
}

SmsCommands::Context FakePhone::SmsContext(Clock::time_point now)
{
    return SmsCommands::Context{now, m_sim, m_cable, m_echo, m_outbox, m_record};
}

void FakePhone::PullCable()
{
    if (m_cablePulled)
        return;
    m_cablePulled = true;
    m_outbox.Clear();
    m_sms.ClosePrompt();
    m_record.CablePulled();
}

std::string FakePhone::TakeDue(Clock::time_point now)
{
    std::string out;
    while (!m_cablePulled) {
        const auto item = m_outbox.TakeDue(now, m_sms.Prompting());
        if (!item)
            break;
        switch (item->kind) {
        case Item::Answer:
        case Item::Unsolicited:
        case Item::Raw:
            out += item->bytes;
            break;
        case Item::Report:
            m_sms.SendReport(*item, now, m_outbox, m_record);
            break;
        case Item::Registration:
            m_sim.Announce(now, m_outbox);
            break;
        case Item::Close:
            PullCable();
            break;
        }
    }
    return out;
}

std::optional<FakePhone::Clock::time_point> FakePhone::NextDue() const
{
    return m_outbox.NextDue(m_sms.Prompting());
}

} // namespace quillon
