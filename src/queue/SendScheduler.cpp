#include "queue/SendScheduler.h"

#include <algorithm>

namespace quillon {

std::optional<int64_t> SendScheduler::ScheduleDelayMs(int32_t dueTime, int32_t now)
{
    const int64_t delayMs = (static_cast<int64_t>(dueTime) - now) * 1000;
    if (delayMs <= 0)
        return std::nullopt;
    return delayMs;
}

int SendScheduler::periodFor(int64_t delayMs)
{
    return static_cast<int>(std::min<int64_t>(delayMs, kMaxPeriodMs));
}

std::optional<int> SendScheduler::Arm(int32_t dueTime, int32_t now)
{
    const std::optional<int64_t> delay = ScheduleDelayMs(dueTime, now);
    if (!delay) {
        Kill();
        return std::nullopt;
    }
    m_armed = true;
    m_dueTime = dueTime;
    m_periodMs = periodFor(*delay);
    m_repeatMs = m_periodMs;
    return m_periodMs;
}

void SendScheduler::Kill()
{
    m_armed = false;
    m_periodMs = 0;
    m_repeatMs = 0;
}

SendScheduler::Fired SendScheduler::OnTimer(int32_t now)
{
    Fired fired;
    if (!m_armed)
        return fired;
    int wanted;
    if (const std::optional<int64_t> left = ScheduleDelayMs(m_dueTime, now)) {
        wanted = periodFor(*left);
    } else {
        fired.startSending = true;
        wanted = m_repeatMs;
    }
    if (wanted != m_periodMs) {
        m_periodMs = wanted;
        fired.newPeriodMs = wanted;
    }
    return fired;
}

} // namespace quillon
