#pragma once

#include <string>

namespace quillon {

// What comes after AT+CMGS's "> " prompt: a PDU in hex (PDU mode) or the text of a message (text
// mode), up to Ctrl-Z; ESC gives the message up. The prompt stays readable after it closed, for the
// part it made.
class SmsPrompt
{
public:
    enum class Event {
        None,
        // Ctrl-Z: the message is complete; the prompt is closed.
        Submit,
        // ESC: the message is given up; the prompt is closed.
        Cancel,
        // A line of text ended; text mode prompts again for the next one.
        NextLine,
    };

    // PDU mode: AT+CMGS=<length>, the TPDU's octets.
    void OpenPdu(int length);
    // Text mode: AT+CMGS="number".
    void OpenText(std::string number);
    bool IsOpen() const { return m_open; }
    bool IsText() const { return m_text; }
    void Close() { m_open = false; }

    Event Take(char c);

    // What was typed so far (hex, or text with a CR between lines).
    const std::string& Body() const { return m_body; }
    int Length() const { return m_length; }
    const std::string& Number() const { return m_number; }

private:
    bool m_open = false;
    bool m_text = false;
    int m_length = 0;
    std::string m_number;
    std::string m_body;
};

} // namespace quillon
