#include "ScriptedAnswers.h"

#include "PhoneText.h"

#include <algorithm>

namespace quillon {

using namespace PhoneText;

bool ScriptedAnswers::Read(const std::string& value, std::string& error)
{
    const auto arrow = value.find("->");
    const std::string command = arrow == std::string::npos ? "" : Trimmed(value.substr(0, arrow));
    if (command.empty()) {
        error = "answer wants COMMAND -> BYTES";
        return false;
    }
    std::string bytes;
    std::string why;
    if (!Unescaped(Trimmed(value.substr(arrow + 2)), bytes, why)) {
        error = "answer: " + why;
        return false;
    }
    Add(command, std::move(bytes));
    return true;
}

void ScriptedAnswers::Add(const std::string& command, std::string bytes)
{
    m_answers.push_back({Upper(Trimmed(command)), std::move(bytes)});
}

std::optional<std::string> ScriptedAnswers::Take(const std::string& upper)
{
    const auto found = std::find_if(m_answers.begin(), m_answers.end(),
                                    [&](const Answer& answer) { return answer.command == upper; });
    if (found == m_answers.end())
        return std::nullopt;
    std::string bytes = std::move(found->bytes);
    m_answers.erase(found);
    return bytes;
}

} // namespace quillon
