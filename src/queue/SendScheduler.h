#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace quillon {

// When the queue's schedule timer fires: the period to give a repeating timer so that it fires when a
// record falls due. A timer period is a signed 32-bit count of milliseconds (about 24.8 days at most);
// a longer wait is armed at the longest period and re-armed for the rest each time the timer fires.
// Plain state, no timer and no clock of its own: the caller passes the time and owns the timer.
class SendScheduler
{
public:
    static constexpr int kMaxPeriodMs = std::numeric_limits<int32_t>::max();

    // Whole seconds from now to dueTime, in milliseconds; nothing when the record is due already.
    static std::optional<int64_t> ScheduleDelayMs(int32_t dueTime, int32_t now);

    // Arms for dueTime, replacing whatever was armed. Nothing: the record is due already, the timer is
    // cleared and sending should start at once. Otherwise the period to (re)start the timer with.
    std::optional<int> Arm(int32_t dueTime, int32_t now);
    void Kill();

    bool IsArmed() const { return m_armed; }
    // The period the timer runs with; 0 when not armed.
    int PeriodMs() const { return m_armed ? m_periodMs : 0; }
    int32_t DueTime() const { return m_dueTime; }

    struct Fired
    {
        // The record is due: start sending. The timer keeps repeating until the run kills it.
        bool startSending = false;
        // The timer must be restarted with this period.
        std::optional<int> newPeriodMs;
    };
    // The timer fired at now. Before the due time (a long wait, or a timer that fired early) it is
    // re-armed for what is left; once due, sending starts and the timer goes back to its first period.
    // Nothing happens when it is not armed (a late tick of a timer already stopped).
    Fired OnTimer(int32_t now);

private:
    static int periodFor(int64_t delayMs);

    bool m_armed = false;
    int32_t m_dueTime = 0;
    int m_periodMs = 0; // the timer's period now
    int m_repeatMs = 0; // the period it was first armed with
};

} // namespace quillon
