#pragma once

#include "common/MessageBox.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace quillon::test {

// Scripted answers for message boxes. Install it for one test: every box must be expected, in order;
// an unexpected box, or an expected one that never came, fails the test. Texts are matched as
// substrings in UTF-8.
class ScriptedMessageBox : public MessageBox
{
public:
    struct Shown
    {
        std::string text;  // UTF-8
        std::string title; // UTF-8
        Icon icon;
        Buttons buttons;
    };

    ScriptedMessageBox();
    ~ScriptedMessageBox() override;

    ScriptedMessageBox& expect(const std::string& textPart, Answer answer = Answer::Ok);
    Answer show(const std::string& text, const std::string& title, Icon icon, Buttons buttons) override;

    std::vector<Shown> shown() const;
    // Fails the test for every expected box that did not come, then forgets them.
    void verify();

private:
    struct Expected
    {
        std::string textPart;
        Answer answer;
    };
    mutable std::mutex m_mutex;
    std::deque<Expected> m_expected;
    std::vector<Shown> m_shown;
    MessageBox* m_previous = nullptr;
};

} // namespace quillon::test
