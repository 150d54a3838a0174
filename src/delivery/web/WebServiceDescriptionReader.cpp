#include "delivery/web/WebServiceDescriptionReader.h"

#include "common/Cp1252.h"
#include "common/IniFile.h"
#include "common/PeopleText.h"
#include "common/StringTable.h"
#include "delivery/web/JsonMember.h"
#include "delivery/web/RequestTemplate.h"
#include "message/SmsRecord.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>

#include <unistd.h>

namespace quillon {

namespace {

constexpr int kUnknownKey = 40634;
constexpr int kUnknownSection = 40635;
constexpr int kNotAnEntry = 40636;
constexpr int kOutsideSections = 40637;
constexpr int kRepeatedKey = 40638;
constexpr int kMissingKey = 40639;
constexpr int kBadAddress = 40640;
constexpr int kPlainHttp = 40641;
constexpr int kBadMethod = 40642;
constexpr int kUnknownPlaceholder = 40643;
constexpr int kBadJson = 40644;
constexpr int kBadSwitch = 40645;
constexpr int kBadEncoding = 40646;
constexpr int kBadAuth = 40647;
constexpr int kBadChars = 40648;
constexpr int kBadStatusList = 40649;
constexpr int kBadPattern = 40650;
constexpr int kBadJsonPath = 40651;
constexpr int kBadCaFile = 40652;
constexpr int kFormAndJson = 40653;
constexpr int kGetWithBody = 40654;
constexpr int kJsonIsUtf8 = 40655;
constexpr int kBadHeaderName = 40656;
constexpr int kAuthorizationTwice = 40657;
constexpr int kBadName = 40658;
constexpr int kProgramHeader = 40661;

constexpr int kLongestChars = 1000;

bool isToken(std::string_view name)
{
    if (name.empty())
        return false;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (!(std::isalnum(c) && c < 0x80) &&
            std::string_view("!#$%&'*+-.^_`|~").find(ch) == std::string_view::npos)
            return false;
    }
    return true;
}

std::optional<std::vector<WebServiceDescription::StatusRange>> statusList(std::string_view text)
{
    std::vector<WebServiceDescription::StatusRange> out;
    size_t pos = 0;
    const auto number = [&](int& value) {
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        const size_t start = pos;
        value = 0;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) && pos - start < 3)
            value = value * 10 + (text[pos++] - '0');
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        return pos - start > 0 && value >= 100 && value <= 599;
    };
    while (true) {
        WebServiceDescription::StatusRange range;
        if (!number(range.first))
            return std::nullopt;
        range.last = range.first;
        if (pos < text.size() && text[pos] == '-') {
            ++pos;
            if (!number(range.last) || range.last < range.first)
                return std::nullopt;
        }
        out.push_back(range);
        if (pos == text.size())
            return out;
        if (text[pos] != ',')
            return std::nullopt;
        ++pos;
    }
}

// The folder of a file, with its "/" (empty for a bare name).
std::string folderOf(const std::string& file)
{
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

// The header lines the program writes itself: a description must not take them over.
bool isProgramHeader(const std::string& lowerName)
{
    static const std::set<std::string> names{"host",       "content-length", "transfer-encoding",
                                             "connection", "expect",         "te",
                                             "upgrade",    "trailer",        "keep-alive"};
    return names.count(lowerName) > 0;
}

class Reader
{
public:
    Reader(const std::string& file) : m_file(file) { m_d.file = file; }

    WebServiceDescriptionReader::Result Read(std::string_view bytes);

private:
    struct Located
    {
        int line = 0;
        std::string key;
        std::string value;
    };

    void problem(int line, const std::string& key, std::string what)
    {
        m_problems.push_back({m_file, line, key, std::move(what)});
    }
    void problem(const Located& at, std::string what) { problem(at.line, at.key, std::move(what)); }
    void checkTemplate(const Located& at, RequestTemplate::Escape escape);
    bool flag(const std::string& key, bool def);
    const Located* find(const std::string& key) const;
    void readService();
    void readAnswer();
    void readTemplates(const std::vector<Located>& entries, std::vector<WebServiceDescription::Template>& out,
                       RequestTemplate::Escape escape);
    void checkJson(const Located& at);

    std::string m_file;
    WebServiceDescription m_d;
    std::vector<DescriptionProblem> m_problems;
    std::map<std::string, Located> m_service; // by lower-case key
    std::map<std::string, Located> m_answer;
    std::vector<Located> m_query, m_form, m_headers;
    int m_sectionLine = 0;
    bool m_namesLogin = false;
};

const Reader::Located* Reader::find(const std::string& key) const
{
    const auto it = m_service.find(key);
    return it == m_service.end() ? nullptr : &it->second;
}

void Reader::checkTemplate(const Located& at, RequestTemplate::Escape)
{
    for (const std::string& word : RequestTemplate::UnknownWords(at.value))
        problem(at, StringTable::filled(kUnknownPlaceholder, {word}));
    if (RequestTemplate::Names(at.value, "<login>"))
        m_namesLogin = true;
    if (RequestTemplate::Names(at.value, "<login>") || RequestTemplate::Names(at.value, "<password>"))
        m_d.needsLogin = true;
}

bool Reader::flag(const std::string& key, bool def)
{
    const Located* at = find(key);
    if (!at)
        return def;
    if (at->value == "0")
        return false;
    if (at->value == "1")
        return true;
    problem(*at, StringTable::text(kBadSwitch));
    return def;
}

void Reader::readTemplates(const std::vector<Located>& entries,
                           std::vector<WebServiceDescription::Template>& out, RequestTemplate::Escape escape)
{
    for (const Located& at : entries) {
        checkTemplate(at, escape);
        out.emplace_back(at.key, at.value);
    }
}

void Reader::checkJson(const Located& at)
{
    const SmsRecord sample = RequestTemplate::SampleRecord();
    RequestTemplate::Values values;
    values.sms = &sample;
    values.text = sample.text;
    values.partCount = 2;
    const std::string filled = RequestTemplate::Fill(at.value, values, RequestTemplate::Escape::Json,
                                                     WebServiceDescription::Encoding::Utf8);
    QJsonParseError error;
    QJsonDocument::fromJson(QByteArray::fromStdString(filled), &error);
    if (error.error != QJsonParseError::NoError)
        problem(at, StringTable::filled(kBadJson, {error.errorString().toStdString()}));
}

void Reader::readService()
{
    static const std::set<std::string> keys{"name",    "comment", "link",  "url",  "insecure_http",
                                            "ca_file", "method",  "json",  "auth", "encoding",
                                            "chars",   "joins",   "sender"};
    for (const auto& [key, at] : m_service)
        if (!keys.count(key))
            problem(at, StringTable::text(kUnknownKey));

    const Located* name = find("name");
    if (!name || name->value.empty()) {
        problem(name ? name->line : m_sectionLine, "name", StringTable::text(kMissingKey));
    } else {
        m_d.name = name->value;
        for (const char ch : m_d.name) {
            const auto c = static_cast<unsigned char>(ch);
            if (c < 0x20 || c == 0x7f || ch == '[' || ch == ']' || ch == '=') {
                problem(*name, StringTable::text(kBadName));
                break;
            }
        }
    }
    if (const Located* at = find("comment"))
        m_d.comment = at->value;
    if (const Located* at = find("link"))
        m_d.link = at->value;

    m_d.insecureHttp = flag("insecure_http", false);
    const Located* url = find("url");
    if (!url || url->value.empty()) {
        problem(url ? url->line : m_sectionLine, "url", StringTable::text(kMissingKey));
    } else {
        m_d.url = url->value;
        if (!WebServiceDescriptionReader::SplitAddress(m_d.url, m_d.scheme, m_d.host, m_d.port)) {
            problem(*url, StringTable::text(kBadAddress));
        } else {
            checkTemplate(*url, RequestTemplate::Escape::Address);
            if (m_d.scheme == "http" && !m_d.insecureHttp &&
                !WebServiceDescriptionReader::IsLoopback(m_d.host))
                problem(*url, StringTable::text(kPlainHttp));
            // Only plain HTTP elsewhere than here is worth the options page's warning.
            m_d.insecureHttp = m_d.scheme == "http" && !WebServiceDescriptionReader::IsLoopback(m_d.host);
        }
    }
    if (const Located* at = find("ca_file"); at && !at->value.empty()) {
        m_d.caFile = at->value.front() == '/' ? at->value : folderOf(m_file) + at->value;
        if (::access(m_d.caFile.c_str(), R_OK) != 0)
            problem(*at, StringTable::filled(kBadCaFile, {m_d.caFile}));
    }
    if (const Located* at = find("method")) {
        const std::string m = Cp1252::lowerAscii(at->value);
        if (m == "get")
            m_d.method = WebServiceDescription::Method::Get;
        else if (m == "post")
            m_d.method = WebServiceDescription::Method::Post;
        else
            problem(*at, StringTable::text(kBadMethod));
    }
    if (const Located* at = find("auth")) {
        const std::string a = Cp1252::lowerAscii(at->value);
        if (a == "basic") {
            m_d.auth = WebServiceDescription::Auth::Basic;
            m_d.needsLogin = true;
        } else if (a != "none" && !a.empty()) {
            problem(*at, StringTable::text(kBadAuth));
        }
    }
    if (const Located* at = find("encoding")) {
        const std::string e = Cp1252::lowerAscii(at->value);
        if (e == "windows-1252" || e == "cp1252")
            m_d.encoding = WebServiceDescription::Encoding::Windows1252;
        else if (e != "utf-8" && e != "utf8")
            problem(*at, StringTable::text(kBadEncoding));
    }
    if (const Located* at = find("chars")) {
        const std::string& v = at->value;
        const bool digits = !v.empty() && v.size() <= 4 && std::all_of(v.begin(), v.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        });
        const int n = digits ? std::stoi(v) : 0;
        if (n < 1 || n > kLongestChars)
            problem(*at, StringTable::text(kBadChars));
        else
            m_d.partChars = n;
    }
    m_d.joins = flag("joins", false);
    m_d.senderName = flag("sender", true);

    const Located* json = find("json");
    if (json) {
        m_d.json = json->value;
        m_d.body = WebServiceDescription::Body::Json;
        checkTemplate(*json, RequestTemplate::Escape::Json);
        checkJson(*json);
        if (m_d.encoding == WebServiceDescription::Encoding::Windows1252)
            problem(*json, StringTable::text(kJsonIsUtf8));
    }
    if (!m_form.empty()) {
        if (json)
            problem(*json, StringTable::text(kFormAndJson));
        m_d.body = WebServiceDescription::Body::Form;
    }
    if (m_d.method == WebServiceDescription::Method::Get && m_d.body != WebServiceDescription::Body::None)
        problem(json ? *json : m_form.front(), StringTable::text(kGetWithBody));
}

void Reader::readAnswer()
{
    for (const auto& [key, at] : m_answer) {
        if (key == "success_status" || key == "later_status") {
            const auto list = statusList(at.value);
            if (!list)
                problem(at, StringTable::text(kBadStatusList));
            else
                (key == "success_status" ? m_d.successStatus : m_d.laterStatus) = *list;
        } else if (key == "success_pattern" || key == "reason_pattern" || key == "id_pattern") {
            const QRegularExpression re(QString::fromStdString(PeopleText::ToFile(at.value)));
            if (!re.isValid())
                problem(at, StringTable::filled(kBadPattern, {re.errorString().toStdString()}));
            (key == "success_pattern"  ? m_d.successPattern
             : key == "reason_pattern" ? m_d.reasonPattern
                                       : m_d.idPattern) = at.value;
        } else if (key == "reason_json" || key == "id_json") {
            if (!JsonMember::IsValidPath(at.value))
                problem(at, StringTable::text(kBadJsonPath));
            (key == "reason_json" ? m_d.reasonJson : m_d.idJson) = at.value;
        } else {
            problem(at, StringTable::text(kUnknownKey));
        }
    }
}

WebServiceDescriptionReader::Result Reader::Read(std::string_view bytes)
{
    const std::string text = PeopleText::FromFile(bytes);
    enum class Section { None, Service, Query, Form, Headers, Answer, Unknown };
    Section section = Section::None;
    for (const IniFile::ScannedLine& line : IniFile::ScanLines(text)) {
        using Kind = IniFile::ScannedLine::Kind;
        if (line.kind == Kind::Comment)
            continue;
        if (line.kind == Kind::Header) {
            const std::string name = Cp1252::lowerAscii(line.section);
            section = name == "service"   ? Section::Service
                      : name == "query"   ? Section::Query
                      : name == "form"    ? Section::Form
                      : name == "headers" ? Section::Headers
                      : name == "answer"  ? Section::Answer
                                          : Section::Unknown;
            if (section == Section::Unknown)
                problem(line.number, {}, StringTable::filled(kUnknownSection, {line.section}));
            if (section == Section::Service && m_sectionLine == 0)
                m_sectionLine = line.number;
            continue;
        }
        if (line.kind == Kind::Other) {
            problem(line.number, {}, StringTable::text(kNotAnEntry));
            continue;
        }
        const Located at{line.number, line.name, line.value};
        switch (section) {
        case Section::None:
            problem(at, StringTable::text(kOutsideSections));
            break;
        case Section::Service:
        case Section::Answer: {
            auto& map = section == Section::Service ? m_service : m_answer;
            if (!map.emplace(Cp1252::lowerAscii(line.name), at).second)
                problem(at, StringTable::text(kRepeatedKey));
            break;
        }
        case Section::Query:
            m_query.push_back(at);
            break;
        case Section::Form:
            m_form.push_back(at);
            break;
        case Section::Headers:
            m_headers.push_back(at);
            break;
        case Section::Unknown:
            break;
        }
    }

    readService();
    readTemplates(m_query, m_d.query, RequestTemplate::Escape::FormValue);
    readTemplates(m_form, m_d.form, RequestTemplate::Escape::FormValue);
    for (const Located& at : m_headers) {
        const std::string name = Cp1252::lowerAscii(at.key);
        if (!isToken(at.key))
            problem(at, StringTable::text(kBadHeaderName));
        else if (isProgramHeader(name))
            problem(at, StringTable::filled(kProgramHeader, {at.key}));
        else if (name == "authorization" && m_d.auth == WebServiceDescription::Auth::Basic)
            problem(at, StringTable::text(kAuthorizationTwice));
    }
    readTemplates(m_headers, m_d.headers, RequestTemplate::Escape::Header);
    readAnswer();
    m_d.keyOnly = m_d.needsLogin && !m_namesLogin && m_d.auth != WebServiceDescription::Auth::Basic;

    WebServiceDescriptionReader::Result result;
    result.problems = std::move(m_problems);
    if (result.problems.empty())
        result.description = std::move(m_d);
    return result;
}

} // namespace

WebServiceDescriptionReader::Result WebServiceDescriptionReader::Read(std::string_view bytes,
                                                                      const std::string& file)
{
    return Reader(file).Read(bytes);
}

bool WebServiceDescriptionReader::SplitAddress(const std::string& url, std::string& scheme, std::string& host,
                                               int& port)
{
    const size_t colon = url.find("://");
    if (colon == std::string::npos)
        return false;
    scheme = Cp1252::lowerAscii(url.substr(0, colon));
    if (scheme != "http" && scheme != "https")
        return false;
    const size_t start = colon + 3;
    size_t end = url.find_first_of("/?#", start);
    if (end == std::string::npos)
        end = url.size();
    if (end < url.size() && url[end] == '#')
        return false;
    if (url.find('#') != std::string::npos)
        return false;
    std::string authority = url.substr(start, end - start);
    // Credentials in the address would reach the log and the screen: they go in headers or auth=basic.
    if (authority.find('@') != std::string::npos || authority.empty())
        return false;
    port = scheme == "https" ? 443 : 80;
    size_t hostEnd = authority.size();
    if (authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos)
            return false;
        host = authority.substr(1, close - 1);
        hostEnd = close + 1;
        for (const char c : host)
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                return false;
    } else {
        hostEnd = authority.find(':');
        if (hostEnd == std::string::npos)
            hostEnd = authority.size();
        host = Cp1252::lowerAscii(authority.substr(0, hostEnd));
        for (const char c : host)
            if (!(std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) &&
                c != '-' && c != '.')
                return false;
    }
    if (host.empty())
        return false;
    if (hostEnd < authority.size()) {
        if (authority[hostEnd] != ':')
            return false;
        const std::string digits = authority.substr(hostEnd + 1);
        if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            }))
            return false;
        port = std::stoi(digits);
        if (port < 1 || port > 65535)
            return false;
    }
    // The rest may hold placeholders, but nothing that would end the request line.
    for (size_t i = end; i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (c <= ' ' || c == 0x7f)
            return false;
    }
    return true;
}

bool WebServiceDescriptionReader::IsLoopback(const std::string& host)
{
    if (host == "localhost" || host == "::1")
        return true;
    int dots = 0;
    for (const char c : host) {
        if (c == '.')
            ++dots;
        else if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return dots == 3 && host.rfind("127.", 0) == 0;
}

} // namespace quillon
