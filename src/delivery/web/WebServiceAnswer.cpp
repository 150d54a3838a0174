#include "delivery/web/WebServiceAnswer.h"

#include "common/Cp1252.h"
#include "common/PeopleText.h"
#include "common/StringTable.h"
#include "delivery/web/JsonMember.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>

namespace quillon {

namespace {

constexpr int kStatusText = 40671;
constexpr int kLaterText = 40672;
constexpr int kUnexpectedText = 40674;
constexpr size_t kLongestText = 200;

bool inRanges(const std::vector<WebServiceDescription::StatusRange>& ranges, int status)
{
    return std::any_of(ranges.begin(), ranges.end(), [status](const auto& r) { return r.Contains(status); });
}

// A text from the answer as the program keeps it: Windows-1252, one line, not too long.
std::string cleaned(const std::string& answerText)
{
    std::string text = PeopleText::IsUtf8(answerText) ? Cp1252::fromUtf8(answerText) : answerText;
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    return text.size() > kLongestText ? text.substr(0, kLongestText) + "..." : text;
}

// The first group of the pattern's first match (the whole match when it has no group).
std::optional<std::string> captured(const std::string& pattern, const std::string& body)
{
    const QRegularExpression re(QString::fromStdString(Cp1252::toUtf8(pattern)));
    const QString subject = PeopleText::IsUtf8(body)
                                ? QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size()))
                                : QString::fromLatin1(body.data(), static_cast<qsizetype>(body.size()));
    const QRegularExpressionMatch m = re.match(subject);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(re.captureCount() > 0 ? 1 : 0).toStdString();
}

std::optional<std::string> taken(const std::string& jsonPath, const std::string& pattern,
                                 const std::string& body)
{
    if (!jsonPath.empty())
        if (auto v = JsonMember::Find(body, jsonPath))
            return v;
    if (!pattern.empty())
        return captured(pattern, body);
    return std::nullopt;
}

// The answer's first line of text, when it is not a page of markup.
std::string firstLine(const std::string& body)
{
    const size_t start = body.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || body[start] == '<' || body[start] == '{' || body[start] == '[')
        return {};
    return cleaned(body.substr(start, body.find('\n', start) - start));
}

} // namespace

std::optional<int> WebServiceAnswer::RetryAfterSeconds(const std::string& value, int64_t now)
{
    const std::string v = cleaned(value);
    if (v.empty())
        return std::nullopt;
    if (std::all_of(v.begin(), v.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        if (v.size() > 6)
            return kLongestRetrySeconds;
        return std::min(std::stoi(v), kLongestRetrySeconds);
    }
    // An HTTP date names its zone "GMT", which the RFC 2822 reader wants as an offset.
    QString date = QString::fromStdString(v);
    if (date.endsWith(QLatin1String(" GMT")))
        date = date.chopped(4) + QLatin1String(" +0000");
    const QDateTime at = QDateTime::fromString(date, Qt::RFC2822Date);
    if (!at.isValid())
        return std::nullopt;
    const int64_t wait = at.toSecsSinceEpoch() - now;
    return static_cast<int>(std::clamp<int64_t>(wait, 0, kLongestRetrySeconds));
}

WebServiceAnswer WebServiceAnswer::Read(const WebServiceDescription& service, int status,
                                        const std::string& body, const std::string& retryAfter, int64_t now)
{
    WebServiceAnswer answer;
    const auto reason = [&] {
        if (auto words = taken(service.reasonJson, service.reasonPattern, body);
            words && !cleaned(*words).empty())
            return cleaned(*words);
        const std::string line = firstLine(body);
        return line.empty() ? StringTable::filled(kStatusText, {std::to_string(status)}) : line;
    };
    if (inRanges(service.laterStatus, status)) {
        answer.kind = Kind::Later;
        answer.retryAfterSeconds = RetryAfterSeconds(retryAfter, now);
        const auto words = taken(service.reasonJson, service.reasonPattern, body);
        answer.reason = words && !cleaned(*words).empty() ? cleaned(*words) : StringTable::text(kLaterText);
        return answer;
    }
    const bool statusOk = inRanges(service.successStatus, status);
    const bool patternOk =
        service.successPattern.empty() || captured(service.successPattern, body).has_value();
    if (statusOk && patternOk) {
        answer.kind = Kind::Accepted;
        if (auto id = taken(service.idJson, service.idPattern, body))
            answer.id = cleaned(*id);
        return answer;
    }
    answer.kind = Kind::Refused;
    answer.reason = statusOk ? [&] {
        const auto words = taken(service.reasonJson, service.reasonPattern, body);
        return words && !cleaned(*words).empty() ? cleaned(*words) : StringTable::text(kUnexpectedText);
    }()
                             : reason();
    return answer;
}

} // namespace quillon
