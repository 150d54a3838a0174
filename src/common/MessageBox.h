#pragma once

#include <string>
#include <vector>

namespace quillon {

// Every message box of the program goes through this one service, so tests can script the answers.
class MessageBox
{
public:
    enum class Icon { None, Information, Warning, Error, Question };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
    enum class Answer { Ok, Cancel, Yes, No, Retry };

    virtual ~MessageBox() = default;
    // Texts are Windows-1252.
    virtual Answer show(const std::string& text, const std::string& title, Icon icon, Buttons buttons) = 0;

    // The service in force; a console fallback until the program or a test installs one.
    static MessageBox& instance();
    // Installs a service (not owned); nullptr restores the fallback. Returns the previous one.
    static MessageBox* install(MessageBox* box);

    // Shortcuts with the texts from the string table.
    static Answer ask(int textId, int titleId, Icon icon, Buttons buttons);
    static Answer ask(const std::string& text, int titleId, Icon icon, Buttons buttons);
};

// Titles used by most boxes.
inline constexpr int kTitleAttenzione = 30001;
inline constexpr int kTitleErrore = 30002;

} // namespace quillon
