#include "CablePlan.h"

#include "PhoneText.h"

#include <algorithm>

namespace quillon {

using namespace PhoneText;

bool CablePlan::Read(const std::string& value, std::string& error)
{
    const auto space = value.find(' ');
    const std::string how = value.substr(0, space);
    const std::string what = space == std::string::npos ? "" : Trimmed(value.substr(space));
    int n = 0;
    if (how == "on" && !what.empty()) {
        m_onCommands.push_back(Upper(what));
    } else if ((how == "after-part" || how == "during-part") && ParseCount(what, n) && n > 0) {
        (how == "after-part" ? m_afterPart : m_duringPart) = n;
    } else if (how == "after" && ParseAmount(what, "ms", n)) {
        m_afterMs = n;
    } else {
        error = "pull-cable wants after-part N, during-part N, on COMMAND or after N ms";
        return false;
    }
    return true;
}

bool CablePlan::PulledBy(const std::string& upper) const
{
    return std::any_of(m_onCommands.begin(), m_onCommands.end(),
                       [&](const std::string& trigger) { return upper.starts_with(trigger); });
}

} // namespace quillon
