#pragma once

#include "gateway/NewsPresenter.h"

#include <QObject>

namespace quillon {

// Shows a news item from the program's web site in a box of its own: plain text, an OK button, no
// owner window. Made on the user-interface thread; the news thread calls it and never waits.
class NewsBox : public NewsPresenter
{
public:
    void ShowNews(const std::string& title, const std::string& text) override;

private:
    // The thread the boxes are put up on.
    QObject m_context;
};

} // namespace quillon
