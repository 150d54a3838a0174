#pragma once

#include <memory>
#include <string>

namespace quillon {

class SmsRecord;
class HttpEngine;

// What every SMS gateway has: its name, limits and flags, and the text rules that every value sent to
// it passes through.
class GatewayProvider
{
public:
    bool forceDebug = false;
    // Character conversion of ConvertText: 1, 2 or 3.
    int textMode = 1;
    // A login and password are asked for before a message for this provider is queued.
    bool needsLogin = false;
    // The gateway schedules the messages: they carry no send time of their own.
    bool timerOnGateway = false;
    bool hideUserAgent = false;
    // Also the section of passwd.ini and the value of the option "provider".
    std::string name;
    // Shown in the status bar.
    std::string comment;
    std::string subject;
    // The provider's web address; the program's own web site unless told otherwise.
    std::string link;
    // Longest SMS for this provider.
    int maxChars = 120;

    GatewayProvider();
    virtual ~GatewayProvider() = default;

    // Applies one "#key" directive (key ignoring case). False, and nothing changed, for an unknown key.
    virtual bool ParseDirective(const std::string& key, const std::string& value);
    // Sends every part of one message through the engine; true when all were accepted. A provider that
    // cannot send refuses every message.
    // failure (optional) says why a message was not sent: the gateway's answer or the network error;
    // tellUser (optional) whether that error deserves an error box (HttpResponse::tellUser).
    virtual bool Send(HttpEngine& engine, const SmsRecord& sms, int debugLevel,
                      std::string* failure = nullptr, bool* tellUser = nullptr) const;
    virtual std::unique_ptr<GatewayProvider> Clone() const;

    // The character conversion chosen by textMode, in place (Windows-1252 bytes).
    void ConvertText(std::string& text) const;
    // ConvertText, then form encoding: letters, digits, "_" and "'" as they are, a space as "+" (or
    // "%20" with percentSpaces), every other byte as "%XX".
    std::string UrlEncode(const std::string& text, bool percentSpaces) const;

protected:
    GatewayProvider(const GatewayProvider&) = default;
    GatewayProvider& operator=(const GatewayProvider&) = default;
};

} // namespace quillon
