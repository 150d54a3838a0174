#pragma once

#include "message/SmsRecord.h"

#include <string>

namespace quillon::test {

// A fresh program folder for one start-kill-restart trial: the installation pointing at a local
// gateway, one profile whose options let a run go from start to end without a question, its stored
// gateway login, and a queue of one-part messages, each to a recipient of its own so that every gateway
// request names the message it carries.
class TrialFolder
{
public:
    static constexpr const char* kProfile = "crash";
    static constexpr const char* kLogin = "prova";
    static constexpr const char* kPassword = "segreto";

    // root must exist and be empty.
    TrialFolder(std::string root, int gatewayPort, int messageCount);

    bool create(std::string& error) const;

    const std::string& programFolder() const { return m_root; }
    std::string dataFolder() const { return m_root + "/data"; }
    // Private to the trial, so that the program's single-instance socket meets no other copy.
    std::string runtimeFolder() const { return m_root + "/runtime"; }
    std::string tempFolder() const { return m_root + "/tmp"; }
    std::string logFile() const { return m_root + "/quillon.log"; }
    int messageCount() const { return m_messageCount; }

    static SmsRecord message(int index);
    // The "rcpt" field of the gateway request for that message.
    static std::string recipientField(int index);
    // The message a request's "rcpt" field names; -1 for none of ours.
    int indexOfRecipient(const std::string& rcpt) const;
    // The message a record holds; -1 for none of ours.
    int indexOf(const SmsRecord& record) const;

private:
    std::string m_root;
    int m_gatewayPort;
    int m_messageCount;
};

} // namespace quillon::test
