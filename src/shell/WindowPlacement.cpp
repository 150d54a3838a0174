#include "shell/WindowPlacement.h"

#include "settings/Options.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

namespace quillon {

WindowPlacement::WindowPlacement(QWidget& window) : m_window(window) {}

void WindowPlacement::Apply(const Options& options, bool startHidden)
{
    QWidget& w = m_window;
    QSize wanted = kInitialSize;
    int state = 1;
    int width = 0;
    int height = 0;
    if (options.LoadWindowPlacement(state, width, height))
        wanted = QSize(width, height);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The title bar and borders must fit too; before the window manager has framed the window, its
        // style's title bar height stands in for them.
        QMargins decoration = w.windowHandle() ? w.windowHandle()->frameMargins() : QMargins();
        if (decoration.isNull()) {
            const int border = 4;
            decoration =
                QMargins(border, w.style()->pixelMetric(QStyle::PM_TitleBarHeight) + border, border, border);
        }
        const QRect client = MainWindowModel::FitOnScreen(
            wanted, w.minimumSize(), screen->availableGeometry().marginsRemoved(decoration));
        if (client.width() < w.minimumWidth() || client.height() < w.minimumHeight())
            w.setMinimumSize(w.minimumSize().boundedTo(client.size()));
        w.resize(client.size());
        w.move(client.topLeft() - QPoint(decoration.left(), decoration.top()));
    } else {
        w.resize(wanted.expandedTo(w.minimumSize()));
    }
    m_normalSize = w.size();
    if (!startHidden && state == 3)
        w.setWindowState(w.windowState() | Qt::WindowMaximized);
}

void WindowPlacement::FollowResize()
{
    if (!(m_window.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        m_normalSize = m_window.size();
}

MainWindowModel::Placement WindowPlacement::Current() const
{
    MainWindowModel::Placement placement;
    placement.state = m_window.isMaximized() ? 3 : 1;
    const QSize normal = m_normalSize.isValid() ? m_normalSize : m_window.size();
    placement.width = normal.width();
    placement.height = normal.height();
    return placement;
}

} // namespace quillon
