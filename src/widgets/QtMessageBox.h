#pragma once

#include "common/MessageBox.h"

namespace quillon {

// Message boxes as QMessageBox. A box asked for from another thread (the send worker) is shown on the
// user-interface thread, and the caller waits for the answer.
class QtMessageBox : public MessageBox
{
public:
    Answer show(const std::string& text, const std::string& title, Icon icon, Buttons buttons) override;

private:
    Answer showHere(const std::string& text, const std::string& title, Icon icon, Buttons buttons);
};

} // namespace quillon
