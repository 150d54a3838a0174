#pragma once

#include "phonebook/PasswordDialog.h"

#include <deque>
#include <optional>
#include <string>

namespace quillon::test {

// Answers the password question ("Inserisci la password") from a list; nothing left means "Annulla".
class ScriptedPasswords
{
public:
    explicit ScriptedPasswords(std::deque<std::optional<std::string>> answers = {})
        : m_answers(std::move(answers))
    {
        m_previous = PasswordDialog::SetRunner([this](QWidget*) {
            ++asked;
            if (m_answers.empty())
                return std::optional<std::string>();
            auto answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        });
    }
    ~ScriptedPasswords() { PasswordDialog::SetRunner(std::move(m_previous)); }
    ScriptedPasswords(const ScriptedPasswords&) = delete;
    ScriptedPasswords& operator=(const ScriptedPasswords&) = delete;

    void answer(std::optional<std::string> password) { m_answers.push_back(std::move(password)); }

    int asked = 0;

private:
    std::deque<std::optional<std::string>> m_answers;
    PasswordDialog::Runner m_previous;
};

} // namespace quillon::test
