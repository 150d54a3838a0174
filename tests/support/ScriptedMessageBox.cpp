#include "ScriptedMessageBox.h"

#include "common/Cp1252.h"

#include <gtest/gtest.h>

namespace quillon::test {

ScriptedMessageBox::ScriptedMessageBox()
{
    m_previous = MessageBox::install(this);
}

ScriptedMessageBox::~ScriptedMessageBox()
{
    verify();
    MessageBox::install(m_previous);
}

ScriptedMessageBox& ScriptedMessageBox::expect(const std::string& textPart, Answer answer)
{
    std::lock_guard lock(m_mutex);
    m_expected.push_back({textPart, answer});
    return *this;
}

MessageBox::Answer ScriptedMessageBox::show(const std::string& text, const std::string& title, Icon icon,
                                            Buttons buttons)
{
    std::lock_guard lock(m_mutex);
    const std::string utf8 = Cp1252::toUtf8(text);
    m_shown.push_back({utf8, Cp1252::toUtf8(title), icon, buttons});
    if (m_expected.empty()) {
        ADD_FAILURE() << "unexpected message box: \"" << utf8 << "\"";
        return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
    }
    Expected e = m_expected.front();
    m_expected.pop_front();
    if (utf8.find(e.textPart) == std::string::npos)
        ADD_FAILURE() << "message box \"" << utf8 << "\" where \"" << e.textPart << "\" was expected";
    return e.answer;
}

std::vector<ScriptedMessageBox::Shown> ScriptedMessageBox::shown() const
{
    std::lock_guard lock(m_mutex);
    return m_shown;
}

void ScriptedMessageBox::verify()
{
    std::lock_guard lock(m_mutex);
    for (const Expected& e : m_expected)
        ADD_FAILURE() << "expected message box never came: \"" << e.textPart << "\"";
    m_expected.clear();
}

} // namespace quillon::test
