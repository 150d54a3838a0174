#pragma once

#include "platform/SerialLock.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// The pace of a reply read without waiting for a final line: the pause between polls and the polls
// made before the first empty one ends the read.
struct SerialPortSettings
{
    int quickPollMs = 500;
    int quickMinPolls = 15;
    // Where the device's lock file goes (see SerialLock).
    std::vector<std::string> lockFolders = SerialLock::SystemFolders();
};

// A serial line to a GSM phone or modem: raw 8N1 at a chosen speed, AT commands out, replies and
// lines in. Reads never block for long; the waits between polls follow what slow phones need. One
// opener at a time: the device is opened exclusively and its lock file is held while it is open.
class SerialPort
{
public:
    enum class Wait {
        // Bytes are waiting.
        Readable,
        TimedOut,
        // Wake() was called.
        Woken,
        // The other end hung up, the device went away or the port is closed.
        Gone,
    };

    SerialPort() : SerialPort(SerialPortSettings{}) {}
    explicit SerialPort(const SerialPortSettings& settings);
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // 0 on success; -1 when the device cannot be opened (see LastError); -2 when its current settings
    // cannot be read (not a terminal); -3 when the line settings or the speed cannot be set; -4 when
    // another opener holds it (see LockedByPid). The port is closed on every failure. An open port is
    // closed first.
    int Open(const std::string& device, int baud);
    // Applies the same line settings with another speed; false when closed or the speed is not one of
    // 9600, 19200, 38400, 57600, 115200.
    bool SetBaudRate(int baud);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // The errno of the last failed open, so that a caller can tell EACCES (not in the "dialout" group)
    // from ENOENT; 0 after a successful one.
    int LastError() const { return m_lastError; }
    // After Open returned -4: the process holding the device, 0 when it cannot be told.
    int LockedByPid() const { return m_lockedByPid; }
    // After Open returned -4: the sentence that tells the user who holds the device.
    std::string BusyText(const std::string& device) const;

    // Writes the text followed by a single carriage return.
    bool SendCommand(const std::string& text);
    // With wait: collects until the reply holds a final OK or ERROR line (true) or 5 s pass without
    // new data (false); a leading CR LF is dropped, so a bare OK ends by silence. Without wait: polls
    // as the settings say (by default at least 15 times half a second apart) and goes on while data keeps
    // coming; true when anything came.
    bool ReadReply(std::string& reply, bool wait);
    // The next complete non-empty line, reading the port at most once; false and empty otherwise.
    bool ReadLine(std::string& line);

    // Writes the bytes as they are; false when the line is closed or gone.
    bool Write(std::string_view bytes);
    // Sleeps in poll() until bytes come, the line is gone, Wake() is called or the deadline passes.
    // Gone may leave bytes that came just before the end for ReadAvailable.
    Wait WaitForData(std::chrono::steady_clock::time_point deadline);
    // Appends what is waiting without blocking; false when the line is gone (what came before the
    // end is still appended).
    bool ReadAvailable(std::string& out);
    // Ends a WaitForData in progress on another thread, or the next one when none is; safe from any thread.
    void Wake();

private:
    bool Configure(int baud);
    // Appends what is waiting (at most one buffer), following a burst while bytes come less than
    // 100 ms apart, for 2 s at most; the number of bytes appended.
    size_t ReadWaiting(std::string& out);
    bool TakeLine(std::string& line);

    SerialPortSettings m_settings;
    SerialLock m_lock;
    int m_fd = -1;
    int m_lastError = 0;
    int m_lockedByPid = 0;
    // The pipe that Wake writes to; it lives as long as the object, so Wake never meets a closed one.
    int m_wake[2] = {-1, -1};
    std::string m_lineBuffer;
};

} // namespace quillon
