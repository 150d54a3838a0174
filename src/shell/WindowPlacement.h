#pragma once

#include "shell/MainWindowModel.h"

#include <QSize>

class QWidget;

namespace quillon {

class Options;

// Where the main window opens and how large, and what of it is kept for the next start: the size it
// has when it is neither maximised nor minimised, and whether it is maximised.
class WindowPlacement
{
public:
    // The window's first size, which is also the smallest it can be made.
    static constexpr QSize kInitialSize{640, 460};

    explicit WindowPlacement(QWidget& window);

    // The saved size (else the first one) with the window's frame, fitted inside the primary screen's
    // free area; maximised as it was saved, unless the window starts hidden.
    void Apply(const Options& options, bool startHidden);
    // After a resize: only a normal window's size is kept.
    void FollowResize();
    // What is saved at the end.
    MainWindowModel::Placement Current() const;

private:
    QWidget& m_window;
    QSize m_normalSize;
};

} // namespace quillon
