#include "delivery/web/JsonMember.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cctype>
#include <vector>

namespace quillon {

namespace {

struct Step
{
    bool index = false;
    std::string name;
    int item = 0;
};

std::optional<std::vector<Step>> parse(std::string_view path)
{
    std::vector<Step> steps;
    size_t pos = 0;
    if (path.empty())
        return std::nullopt;
    while (pos < path.size()) {
        if (path[pos] == '[') {
            const size_t close = path.find(']', pos);
            if (close == std::string_view::npos || close == pos + 1 || close - pos > 7)
                return std::nullopt;
            Step step;
            step.index = true;
            for (size_t i = pos + 1; i < close; ++i) {
                if (!std::isdigit(static_cast<unsigned char>(path[i])))
                    return std::nullopt;
                step.item = step.item * 10 + (path[i] - '0');
            }
            steps.push_back(step);
            pos = close + 1;
            if (pos < path.size() && path[pos] == '.') {
                if (pos + 1 == path.size())
                    return std::nullopt;
                ++pos;
            }
            continue;
        }
        size_t end = pos;
        while (end < path.size() && path[end] != '.' && path[end] != '[') {
            const auto c = static_cast<unsigned char>(path[end]);
            if (c <= ' ' || c == ']' || c == '"')
                return std::nullopt;
            ++end;
        }
        if (end == pos)
            return std::nullopt;
        steps.push_back({false, std::string(path.substr(pos, end - pos)), 0});
        pos = end;
        if (pos < path.size() && path[pos] == '.') {
            if (pos + 1 == path.size())
                return std::nullopt;
            ++pos;
        }
    }
    return steps;
}

} // namespace

bool JsonMember::IsValidPath(std::string_view path)
{
    return parse(path).has_value();
}

std::optional<std::string> JsonMember::Find(std::string_view body, std::string_view path)
{
    const auto steps = parse(path);
    if (!steps)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(body.data(), static_cast<qsizetype>(body.size())), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    QJsonValue value = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    for (const Step& step : *steps) {
        if (step.index) {
            if (!value.isArray() || step.item >= value.toArray().size())
                return std::nullopt;
            value = value.toArray().at(step.item);
        } else {
            if (!value.isObject())
                return std::nullopt;
            const QJsonObject object = value.toObject();
            const auto it = object.constFind(QString::fromStdString(step.name));
            if (it == object.constEnd())
                return std::nullopt;
            value = *it;
        }
    }
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString().toStdString();
    case QJsonValue::Bool:
        return std::string(value.toBool() ? "true" : "false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        const auto whole = static_cast<long long>(d);
        if (static_cast<double>(whole) == d)
            return std::to_string(whole);
        return QString::number(d, 'g', 17).toStdString();
    }
    default:
        return std::nullopt;
    }
}

} // namespace quillon
