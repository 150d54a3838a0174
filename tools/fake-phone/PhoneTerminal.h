#pragma once

#include "FakePhone.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillon {

// A FakePhone on a pseudo-terminal: the program under test opens Device() as it would a modem's
// serial line. It answers on a thread of its own (Start, for tests in the same process) or on the
// caller's (Run, for the fake-phone program). Pulling the cable closes the terminal's own side, so
// the program reads end of file and sees its line hang up. Every public function is thread-safe.
class PhoneTerminal
{
public:
    explicit PhoneTerminal(FakePhone phone);
    ~PhoneTerminal();
    PhoneTerminal(const PhoneTerminal&) = delete;
    PhoneTerminal& operator=(const PhoneTerminal&) = delete;

    // Opens the pseudo-terminal, raw so that nothing is echoed or translated before the program
    // sets its line up; false with the reason.
    bool Open(std::string& error);
    // The path the program opens ("/dev/pts/N"); it stays the same after the cable is pulled.
    std::string Device() const;

    void Start();
    // Ends the thread Start began (the destructor does it too).
    void Stop();
    // Answers until stop() says so (asked at least every 200 ms and after each signal), the cable is
    // pulled, or with once, the other side closes the device after at least one command.
    void Run(const std::function<bool()>& stop, bool once);

    void PullCable();
    bool CablePulled() const;
    // Writes bytes to the line as they are, now or after a pause, whatever the phone is doing then.
    void WriteRaw(const std::string& bytes, std::chrono::milliseconds after = std::chrono::milliseconds(0));

    // What the phone has taken so far (copies).
    std::vector<ReceivedPart> Parts() const;
    std::vector<ReceivedMessage> Messages() const;
    std::vector<SentReport> Reports() const;
    std::vector<std::string> Refusals() const;
    std::vector<std::string> CommandLog() const;
    // Every byte the phone took from the line.
    std::string Received() const;
    int Cancels() const;

    // Waits until condition holds for the phone (checked after everything it takes or sends), or
    // the limit passes; says whether it held.
    bool WaitFor(const std::function<bool(const FakePhone&)>& condition,
                 std::chrono::milliseconds limit) const;
    bool WaitForMessages(size_t count, std::chrono::milliseconds limit) const;
    bool WaitForCablePulled(std::chrono::milliseconds limit) const;

private:
    void Write(const std::string& bytes);
    void CloseLine();
    void Wake();

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    FakePhone m_phone;
    int m_master = -1;
    int m_wake[2] = {-1, -1};
    std::string m_device;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

} // namespace quillon
