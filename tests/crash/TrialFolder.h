#pragma once

#include "TrialRecord.h"

#include "message/SmsRecord.h"

#include <string>

namespace quillon::test {

// A fresh program folder for one start-kill-restart trial: the installation pointing at a local
// gateway, one profile whose options let a run go from start to end without a question, its stored
// gateway login, and a queue of one-part messages, each to a recipient of its own and with a text of its
// own, so that every gateway request and every part a modem takes names the message it carries. The
// messages go to the gateway, or through the route "Modem GSM" to a modem on a given device.
class TrialFolder
{
public:
    static constexpr const char* kProfile = "crash";
    static constexpr const char* kLogin = "prova";
    static constexpr const char* kPassword = "segreto";

    // root must exist and be empty. modemDevice: empty, the messages go to the gateway; else the route
    // "Modem GSM" takes them, on that device.
    TrialFolder(std::string root, int gatewayPort, int messageCount, std::string modemDevice = {});

    // The desktop strip shown (auto-hidden or docked), and the program left open after its run.
    void showStrip(bool autoHide)
    {
        m_strip = true;
        m_autoHide = autoHide;
        m_keepOpen = true;
    }
    bool create(std::string& error) const;
    // What a fresh start reads, loaded from a copy made in copyFolder (loading may set a damaged file
    // aside); what the loading reports counts among its boxes.
    StoreState readStore(const std::string& copyFolder) const;

    const std::string& programFolder() const { return m_root; }
    std::string dataFolder() const { return m_root + "/data"; }
    // Private to the trial, so that the program's single-instance socket meets no other copy.
    std::string runtimeFolder() const { return m_root + "/runtime"; }
    std::string tempFolder() const { return m_root + "/tmp"; }
    std::string logFile() const { return m_root + "/quillon.log"; }
    int messageCount() const { return m_messageCount; }

    // The text of that message: ASCII, the same in Windows-1252 and UTF-8.
    static std::string text(int index);
    SmsRecord message(int index) const;
    // The "rcpt" field of the gateway request for that message, the number a modem sends it to.
    static std::string recipientField(int index);
    // The message a request's "rcpt" field names; -1 for none of ours.
    int indexOfRecipient(const std::string& rcpt) const;
    // The message whose text this is (UTF-8, as a phone shows it); -1 for none of ours.
    int indexOfText(const std::string& utf8) const;
    // The message a record holds; -1 for none of ours.
    int indexOf(const SmsRecord& record) const;

private:
    std::string m_root;
    int m_gatewayPort;
    int m_messageCount;
    std::string m_modemDevice;
    bool m_strip = false;
    bool m_autoHide = false;
    bool m_keepOpen = false;
};

} // namespace quillon::test
