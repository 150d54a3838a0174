#include "common/MessageBox.h"

#include "common/Cp1252.h"
#include "common/StringTable.h"

#include <atomic>
#include <cstdio>

namespace quillon {

namespace {

// Without a window system: print the box and take the answer that changes nothing.
class ConsoleMessageBox : public MessageBox
{
public:
    Answer show(const std::string& text, const std::string& title, Icon, Buttons buttons) override
    {
        std::fprintf(stderr, "[%s] %s\n", Cp1252::toUtf8(title).c_str(), Cp1252::toUtf8(text).c_str());
        switch (buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::YesNo:
            return Answer::No;
        default:
            return Answer::Cancel;
        }
    }
};

ConsoleMessageBox g_console;
std::atomic<MessageBox*> g_current{nullptr};

} // namespace

MessageBox& MessageBox::instance()
{
    MessageBox* box = g_current.load();
    return box ? *box : g_console;
}

MessageBox* MessageBox::install(MessageBox* box)
{
    return g_current.exchange(box);
}

MessageBox::Answer MessageBox::ask(int textId, int titleId, Icon icon, Buttons buttons)
{
    return instance().show(StringTable::text(textId), StringTable::text(titleId), icon, buttons);
}

MessageBox::Answer MessageBox::ask(const std::string& text, int titleId, Icon icon, Buttons buttons)
{
    return instance().show(text, StringTable::text(titleId), icon, buttons);
}

} // namespace quillon
