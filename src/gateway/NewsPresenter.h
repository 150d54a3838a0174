#pragma once

#include <string>

namespace quillon {

// Where a news item from the program's web site is shown; the main window implements it.
class NewsPresenter
{
public:
    virtual ~NewsPresenter() = default;

    // Shows one item in a box with only an OK button and no owner window. Called on the news thread.
    // Title and text are Windows-1252 bytes that came from the network: show them as plain text only
    // (never as rich text, never as a link or path to open). The main window waits for a running check
    // when it closes, so this must not wait on the user-interface thread: post the box and return.
    virtual void ShowNews(const std::string& title, const std::string& text) = 0;
};

} // namespace quillon
