#include "SmsPrompt.h"

namespace quillon {

void SmsPrompt::OpenPdu(int length)
{
    m_open = true;
    m_text = false;
    m_length = length;
    m_body.clear();
}

void SmsPrompt::OpenText(std::string number)
{
    m_open = true;
    m_text = true;
    m_number = std::move(number);
    m_body.clear();
}

SmsPrompt::Event SmsPrompt::Take(char c)
{
    if (c == '\x1A' || c == '\x1B') {
        m_open = false;
        return c == '\x1A' ? Event::Submit : Event::Cancel;
    }
    if (m_text && c == '\r') {
        m_body += '\r';
        return Event::NextLine;
    }
    if (c != '\r' && c != '\n')
        m_body += c;
    return Event::None;
}

} // namespace quillon
