#pragma once

#include "gateway/GatewayProvider.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillon {

class InstallationSettings;

// One field of a gateway's form: its name and a value template with placeholders ("<text>" is the
// text of the part being sent).
struct FormField
{
    std::string name;
    std::string valueTemplate;
    bool operator==(const FormField&) const = default;
};

// A gateway reached with one HTTP form request per SMS part, signed with an MD5 ticket.
class SendSmartProvider : public GatewayProvider
{
public:
    // Why a message was not sent, when the gateway gave no words of its own.
    static constexpr int kNoPartsText = 32961;
    static constexpr int kNoConnectionText = 32802;
    static constexpr int kEmptyAnswerText = 32962;
    // The name of the program's own gateway (BuiltIn).
    static constexpr const char* kBuiltInName = "Marrowby";

    // A part counts as sent when the answer contains this text; empty: no check.
    std::string successMarker;
    // Milliseconds to wait after each part of a message of several parts.
    int partPause = 0;
    int port = 80;
    // 3: POST with a form body; 1: GET with the form as query string.
    int method = 3;
    std::string page;
    std::string host;
    std::string referer;
    std::vector<FormField> formFields;

    // The program's own gateway, with the servers this installation names.
    static SendSmartProvider BuiltIn(const InstallationSettings& settings);

    SendSmartProvider() = default;
    SendSmartProvider(const SendSmartProvider&) = default;
    SendSmartProvider& operator=(const SendSmartProvider&) = default;

    // Every part of the message, in the recipient's order, one request each on one connection. True
    // when every answer was accepted; the record is not changed. With debugLevel 1 or more each answer
    // is kept in a file "<provider><tick>.html" in the user's private temporary folder, with the password
    // and the request's ticket masked wherever the gateway echoed them.
    bool Send(HttpEngine& engine, const SmsRecord& sms, int debugLevel, std::string* failure = nullptr,
              bool* tellUser = nullptr) const override;
    // The line of a refusing answer that says why: its first line with text, cut to a readable length.
    static std::string RefusalLine(const std::string& answer);
    std::unique_ptr<GatewayProvider> Clone() const override;

    // --- The pieces of one request, also used by tests ---

    // "TEXT", or "FLASH" for a flash message.
    static std::string OperationWord(const SmsRecord& sms);
    // Header of part k followed by the part's body characters, converted for the gateway.
    std::string PartText(const SmsRecord& sms, const std::string& body, int partNumber, int partCount,
                         uint32_t start, uint32_t end) const;
    // MD5 in lower-case hexadecimal of login, operation word, "+", the recipient's number, the
    // sender's name, the part text and the password.
    static std::string Ticket(const SmsRecord& sms, const std::string& operation,
                              const std::string& partText);
    // "ticket=...&operation=..." followed by every form field, names and values encoded.
    std::string RequestBody(const SmsRecord& sms, const std::string& operation, const std::string& partText,
                            int partNumber, int partCount, int charsLeft) const;

    // --- Where debug answers go (tests) ---

    // Folder for the answer files, ending with "/"; empty (the default): the private temporary folder.
    void SetAnswerFolder(std::string folder) { m_answerFolder = std::move(folder); }
    // Source of the millisecond tick that names the answer files; empty: the monotonic clock.
    void SetTickSource(std::function<int32_t()> tick) { m_tick = std::move(tick); }

private:
    void keepAnswer(const SmsRecord& sms, const std::string& answer) const;

    std::string m_answerFolder;
    std::function<int32_t()> m_tick;
};

} // namespace quillon
