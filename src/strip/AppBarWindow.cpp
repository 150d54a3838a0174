/*
 * Runs a bar's life as a docked, auto-hiding or floating window. State changes, the end of a drag,
 * screen changes and moves of other bars lead to SetEdge, which claims or releases the edge,
 * reserves the band, places the window and sets its layer. m_desktop exists only when docking
 * works, and many methods branch on it. A periodic tick hides an idle bar and looks for
 * full-screen windows, while a second timer moves the window during a slide. CreateBar has to run
 * before edges take effect; until then SetEdge just records them.
 */
#include "strip/AppBarWindow.h"

#include "common/MessageBox.h"
#include "common/StringTable.h"
#include "platform/X11Desktop.h"
#include "strip/AppBarGeometry.h"
#include "widgets/UiText.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cmath>

namespace quillon {

namespace {

constexpr int kAutoHideConflictText = 36000;
// The band a hidden bar leaves on screen is two borders wide.
constexpr QSize kThinBorder(1, 1);
// How far the pointer may stray from an auto-hiding bar before it slides back: twice the
// double-click box on each side.
constexpr int kDoubleClickBox = 4;
constexpr int kSlideFrameMs = 15;

bool isEdge(int edge)
{
    return edge >= AppBarEdge::kLeft && edge <= AppBarEdge::kBottom;
}

} // namespace

AppBarWindow::AppBarWindow(QWidget* parent) : QDialog(parent)
{
    // The timers are only set up here: the hide check starts in CreateBar, the slide timer in
    // slideTo.
    m_hideCheck.setInterval(kHideCheckMs);
    connect(&m_hideCheck, &QTimer::timeout, this, &AppBarWindow::hideCheckTick);
    m_slideTimer.setInterval(kSlideFrameMs);
    connect(&m_slideTimer, &QTimer::timeout, this, &AppBarWindow::slideTick);
}

AppBarWindow::~AppBarWindow()
{
    m_hideCheck.stop();
    m_slideTimer.stop();
    // The shell keeps plain pointers to its bars, so this one leaves both the auto-hide slots and
    // the list before it is gone.
    for (int edge = AppBarEdge::kLeft; edge <= AppBarEdge::kBottom; ++edge)
        AppBarShell::instance().SetAutoHideBar(this, edge, false);
    AppBarShell::instance().Remove(this);
}

bool AppBarWindow::CanDock()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

void AppBarWindow::CreateBar()
{
    if (m_created)
        return;
    if (CanDock()) {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        // Asking for the id forces the native window into existence, so that its type can be set
        // while it is still unmapped.
        const WId window = winId();
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        // Without a connection m_desktop stays null, and the bar is then handled like one that
        // cannot dock.
        if (x11 && x11->connection()) {
            xcb_connection_t* connection = x11->connection();
            const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
            m_desktop = std::make_unique<X11Desktop>(connection, screen->root);
            // Before the window is mapped: window managers read the type then.
            m_desktop->MakeDock(static_cast<uint32_t>(window));
        }
    } else {
        // A normal window the user moves by its title bar.
        setWindowFlags(Qt::Tool);
        setWindowFlag(Qt::WindowStaysOnTopHint, m_state.alwaysOnTop != 0);
    }
    // Set before the calls below, because SetEdge stops after storing the edge while this is
    // false.
    m_created = true;
    AppBarShell::instance().Register(this);
    m_hideCheck.start();
    // Other panels and screen changes move a docked bar.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        connect(screen, &QScreen::availableGeometryChanged, this, [this] { OnPosChanged(); });
        connect(screen, &QScreen::geometryChanged, this, [this] { OnPosChanged(); });
    }
    // Mask 3 offers both bits, but each is taken only if its follow flag is set. SetEdge follows
    // in either case, so the stored state is applied even when nothing was taken.
    SetAutoHideAndOnTop(3, m_taskbarState);
    SetEdge(WorkingEdge());
}

void AppBarWindow::SetState(std::string_view record)
{
    // A record too short to hold its size changes nothing, so the bar is not placed again.
    if (m_state.TakeFrom(record) && m_created)
        SetEdge(WorkingEdge());
}

void AppBarWindow::SetState(const AppBarState& state)
{
    m_state = state;
    if (m_created)
        SetEdge(WorkingEdge());
}

int AppBarWindow::WorkingEdge() const
{
    // kUnknown doubles as "no drag under way" in m_proposedEdge; otherwise the proposal outranks
    // the stored edge.
    return m_proposedEdge != AppBarEdge::kUnknown ? m_proposedEdge : m_state.edge;
}

QRect AppBarWindow::screenRect() const
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

QRect AppBarWindow::availableFor(int edge) const
{
    QRect area = screenRect();
    if (m_desktop) {
        // Our own band is in the work area already, so the other panels' bands are asked for instead.
        const X11Desktop::Insets others = m_desktop->ReservedByOthers({static_cast<uint32_t>(winId())});
        const qreal ratio = windowHandle() ? windowHandle()->devicePixelRatio() : 1.0;
        // Native pixels are rounded up so that the bar never overlaps a panel by a fraction: 45
        // native pixels at a ratio of 2 become 23 logical ones.
        const auto logical = [ratio](int native) { return static_cast<int>(std::ceil(native / ratio)); };
        area.adjust(logical(others[0]), logical(others[1]), -logical(others[2]), -logical(others[3]));
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    // Bars of this program that registered earlier at the same edge are taken off last.
    return AppBarShell::instance().QueryPos(this, edge, area);
}

int AppBarWindow::GetEdgeFromPoint(QPoint global, bool ctrlHeld) const
{
    const QRect screen = screenRect();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QRect floatArea =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : screen;
    // The area for floating is drawn in by a scroll bar's width on each side, then passed on
    // relative to the screen's corner, like the pointer.
    floatArea.adjust(scrollBar, scrollBar, -scrollBar, -scrollBar);
    return AppBarGeometry::EdgeFromPoint(global - screen.topLeft(), screen.size(),
                                         floatArea.translated(-screen.topLeft()), m_flags, ctrlHeld);
}

QRect AppBarWindow::GetDockRect(int edge, QRect current) const
{
    if (!isEdge(edge))
        return current;
    // An auto-hiding bar reserves nothing and lies over other windows, so it is measured against
    // the whole screen rather than the free area.
    const QRect area = m_state.autoHide ? screenRect() : availableFor(edge);
    return AppBarGeometry::DockRect(edge, area, m_state.dockSize, current);
}

void AppBarWindow::reserve(int edge, QRect band)
{
    // SetEdge runs often with an unchanged place; this spares the window manager a repeated
    // request and the other bars a repeated notice.
    if (band == m_reserved && AppBarShell::instance().IsRegistered(this))
        return;
    // Stored before SetPos, which tells the other bars at once: if one moves and this bar is
    // called back, the same band is recognised above and the exchange ends.
    m_reserved = band;
    AppBarShell::instance().SetPos(this, edge, band);
    if (!m_desktop)
        return;
    const qreal ratio = windowHandle() ? windowHandle()->devicePixelRatio() : 1.0;
    // Rounds to the nearest native pixel: a height of 33 at a ratio of 1.5 is 49.5 and becomes 50.
    const auto native = [ratio](int logical) { return static_cast<int>(std::lround(logical * ratio)); };
    const QRect nativeBand = band.isEmpty() ? QRect()
                                            : QRect(native(band.x()), native(band.y()), native(band.width()),
                                                    native(band.height()));
    m_desktop->ReserveBand(static_cast<uint32_t>(winId()), edge, nativeBand);
}

// Applies an edge in a fixed order: old auto-hide claims go first, then the edge is stored, the
// band reserved, the window placed, the layer set and the derived class told. Calling it again
// with the same edge is normal and is how changed state or surroundings take effect.
void AppBarWindow::SetEdge(int edge)
{
    AppBarShell& shell = AppBarShell::instance();
    // Any earlier claim is dropped, since the bar may be changing edges or no longer auto-hide;
    // the docked branch claims the new edge again.
    for (int e = AppBarEdge::kLeft; e <= AppBarEdge::kBottom; ++e) {
        if (shell.AutoHideBar(e) == this)
            shell.SetAutoHideBar(this, e, false);
    }
    m_state.edge = edge;
    if (!m_created)
        return;

    if (edge == AppBarEdge::kFloating) {
        reserve(edge, QRect());
        // floatRect's right and bottom lie just outside the window, while QRect's corners are
        // inside it. Left 100 and right 300 give columns 100 to 299, a width of 200. The default
        // of four zeros gives an invalid rectangle, and the window stays where it is.
        const QRect floating(QPoint(m_state.floatRect[0], m_state.floatRect[1]),
                             QPoint(m_state.floatRect[2] - 1, m_state.floatRect[3] - 1));
        if (floating.isValid())
            setGeometry(floating);
    } else if (edge == AppBarEdge::kUnknown) {
        // The band is emptied while the bar is still registered, so the others hear of it here and
        // Remove has no space left to announce.
        reserve(edge, QRect());
        shell.Remove(this);
    } else if (!m_desktop) {
        // Nothing to dock at: the bar opens at its edge once, as a normal window, and is the user's
        // to move from then on.
        shell.Register(this);
        if (!m_placed) {
            setGeometry(GetDockRect(edge, geometry()));
            m_placed = true;
        }
    } else {
        // Does nothing for a registered bar; one coming back from kUnknown joins at the end and
        // stacks behind the others at its edge.
        shell.Register(this);
        const int working = WorkingEdge();
        // When another bar holds the edge, auto-hide is switched off before the hook runs, and the
        // bar goes on below as an ordinary docked one.
        if (m_state.autoHide && !shell.SetAutoHideBar(this, working, true)) {
            m_state.autoHide = 0;
            OnAutoHideConflict();
        }
        // Worked out after the conflict check, because GetDockRect picks its area by the autoHide
        // value that check may have cleared.
        QRect rect = GetDockRect(working, geometry());
        reserve(working, m_state.autoHide ? QRect() : rect);
        if (m_state.autoHide)
            rect = autoHideRect(working, rect, m_shown);
        slideTo(rect);
    }
    applyLayer();
    OnAppBarStateChange(false, edge);
}

QRect AppBarWindow::autoHideRect(int edge, QRect bar, bool shown) const
{
    const QRect screen = screenRect();
    // AutoHideRect works with the screen's corner as its origin, so the bar is shifted there and
    // the result shifted back.
    return AppBarGeometry::AutoHideRect(edge, bar.translated(-screen.topLeft()), screen.size(), shown,
                                        kThinBorder)
        .translated(screen.topLeft());
}

void AppBarWindow::applyLayer()
{
    const bool onTop = m_state.alwaysOnTop != 0;
    // A bar that is not always-on-top gets neither layer, whether or not a full-screen window is
    // open.
    if (m_desktop) {
        // While a full-screen window is open an always-on-top bar goes beneath everything.
        m_desktop->SetLayer(static_cast<uint32_t>(winId()), onTop && !m_fullScreenAppOpen,
                            onTop && m_fullScreenAppOpen);
        return;
    }
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    // Changing a window flag hides the widget in Qt, so a visible bar has to be shown again; the
    // check above avoids that flicker when the flag already fits.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible)
        show();
}

void AppBarWindow::SetAutoHideAndOnTop(uint32_t mask, uint32_t state)
{
    bool taken = false;
    // Auto-hide counts as taken only when it differs, while an on-top bit is taken whenever mask
    // and flag allow it. With both flags set, mask 3 and state 1 turn auto-hide on and
    // always-on-top off.
    if ((mask & 1) && (m_flags & kFollowTaskbarAutoHide) && (m_state.autoHide != 0) != ((state & 1) != 0)) {
        m_state.autoHide = state & 1;
        taken = true;
    }
    if ((mask & 2) && (m_flags & kFollowTaskbarOnTop)) {
        m_state.alwaysOnTop = (state & 2) ? 1 : 0;
        taken = true;
    }
    if (taken) {
        SetEdge(WorkingEdge());
        ShowHidden(false);
    }
}

void AppBarWindow::ShowHidden(bool show)
{
    // A bar that does not auto-hide counts as shown whatever was asked; the requested value is
    // stored further down.
    m_shown = true;
    const int edge = WorkingEdge();
    if (!m_state.autoHide || !isEdge(edge) || !m_desktop)
        return;
    // During a slide the geometry is somewhere in between, so the new place is derived from where
    // the slide was heading.
    const QRect current = m_slideTimer.isActive() ? m_slideTarget : geometry();
    const QRect target = autoHideRect(edge, current, show);
    m_shown = show;
    slideTo(target);
}

void AppBarWindow::slideTo(QRect target)
{
    // An unseen bar, or a style with animations off, jumps straight to its place.
    const bool animate = isVisible() && style()->styleHint(QStyle::SH_Widget_Animation_Duration) > 0;
    if (!animate) {
        m_slideTimer.stop();
        setGeometry(target);
        return;
    }
    // A slide already heading there keeps its clock; restarting it on each repeated SetEdge would
    // hold the bar back.
    if (m_slideTimer.isActive() && m_slideTarget == target)
        return;
    if (!m_slideTimer.isActive() && geometry() == target)
        return;
    // Starting from the present geometry lets a slide be turned round halfway without a jump.
    m_slideFrom = geometry();
    m_slideTarget = target;
    m_slideClock.start();
    m_slideTimer.start();
}

void AppBarWindow::slideTick()
{
    const int elapsed = static_cast<int>(m_slideClock.elapsed());
    // The position comes from elapsed time, not from a count of ticks, so late ticks make the
    // slide coarser but not longer.
    setGeometry(AppBarGeometry::SlideStep(m_slideFrom, m_slideTarget, elapsed));
    if (elapsed >= AppBarGeometry::kSlideMs)
        m_slideTimer.stop();
}

void AppBarWindow::hideCheckTick()
{
    // Comes before the return below because bars that do not auto-hide need the full-screen check
    // too.
    watchFullScreen();
    // An active bar, or an open popup of the program, keeps the bar out even when the pointer is
    // elsewhere.
    if (!m_state.autoHide || !m_shown || isActiveWindow() || QApplication::activePopupWidget())
        return;
    // The margin is 8 pixels a side: a bar covering rows 0 to 29 stays out while the pointer is no
    // lower than row 37.
    const QRect near = geometry().adjusted(-2 * kDoubleClickBox, -2 * kDoubleClickBox, 2 * kDoubleClickBox,
                                           2 * kDoubleClickBox);
    if (!near.contains(QCursor::pos()))
        ShowHidden(false);
}

void AppBarWindow::watchFullScreen()
{
    // The window manager sends no word of a full-screen window; the bar looks at each tick.
    if (!m_desktop || !isEdge(m_state.edge))
        return;
    const bool open = m_desktop->ActiveWindowIsFullScreen();
    // The hook runs on a change only, so the bar is not placed anew at each tick.
    if (open != m_fullScreenAppOpen)
        OnFullScreenApp(open);
}

// --- What derived bars may follow ---

void AppBarWindow::OnAppBarStateChange(bool, int) {}

void AppBarWindow::OnAutoHideConflict()
{
    MessageBox::instance().show(StringTable::text(kAutoHideConflictText), ui::fromQt(windowTitle()),
                                MessageBox::Icon::Error, MessageBox::Buttons::Ok);
}

void AppBarWindow::OnFullScreenApp(bool open)
{
    // Stored first, since SetEdge ends in applyLayer, which reads it.
    m_fullScreenAppOpen = open;
    SetEdge(WorkingEdge());
}

void AppBarWindow::OnPosChanged()
{
    const int edge = WorkingEdge();
    // An auto-hiding bar is skipped because it does not give way to other bands. For the rest,
    // SetEdge works out the place again, and an unchanged band stops in reserve.
    if (m_created && isEdge(edge) && !m_state.autoHide)
        SetEdge(edge);
}

void AppBarWindow::OnStateChange(uint32_t changedMask, uint32_t state)
{
    SetAutoHideAndOnTop(changedMask, state);
}

void AppBarWindow::OnWindowArrange(bool) {}

void AppBarWindow::OnBarClicked(QPoint) {}

// --- Window events ---

void AppBarWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    // A press starts as a possible click; only enough movement in mouseMoveEvent turns it into a
    // drag.
    m_pressed = true;
    m_dragging = false;
    m_pressGlobal = event->globalPosition().toPoint();
    event->accept();
}

void AppBarWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    const QPoint global = event->globalPosition().toPoint();
    // Only a docked bar is dragged between edges; a normal window moves by its title bar.
    if (!m_dragging) {
        if (!m_desktop || (global - m_pressGlobal).manhattanLength() < QApplication::startDragDistance())
            return;
        m_dragging = true;
        m_edgeBeforeDrag = m_state.edge;
        // Starting the proposal at the present edge means the window does not jump until the
        // pointer reaches another one.
        m_proposedEdge = m_state.edge;
    }
    const int edge = GetEdgeFromPoint(global, event->modifiers().testFlag(Qt::ControlModifier));
    // Runs once on entering the floating state, keeping the stored size. With the pointer at (500,
    // 300) and a size of 200 by 100, the rectangle becomes 400, 300, 600, 400.
    if (edge == AppBarEdge::kFloating && m_proposedEdge != AppBarEdge::kFloating) {
        // The floating bar hangs from the pointer: its top and horizontal centre there.
        const int width = m_state.floatRect[2] - m_state.floatRect[0];
        const int height = m_state.floatRect[3] - m_state.floatRect[1];
        m_state.floatRect = {global.x() - width / 2, global.y(), global.x() - width / 2 + width,
                             global.y() + height};
    }
    // The outline only moves when the proposed edge does: working out a docked place asks the window
    // manager for the other panels, too slow for every pointer move.
    const bool moved = edge != m_proposedEdge;
    m_proposedEdge = edge;
    if (moved) {
        const QRect floating(QPoint(m_state.floatRect[0], m_state.floatRect[1]),
                             QPoint(m_state.floatRect[2] - 1, m_state.floatRect[3] - 1));
        // GetDockRect hands back its second argument for a floating edge, so the floating
        // rectangle has to be passed in for that case.
        const QRect outline = GetDockRect(edge, edge == AppBarEdge::kFloating ? floating : geometry());
        if (outline.isValid())
            setGeometry(outline);
    }
    // Sent for each move of the drag, even when the proposed edge stayed the same.
    OnAppBarStateChange(true, edge);
}

void AppBarWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QDialog::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    if (!m_dragging) {
        OnBarClicked(event->position().toPoint());
        return;
    }
    m_dragging = false;
    const int edge = m_proposedEdge;
    // Cleared before SetEdge so that WorkingEdge gives the stored edge again.
    m_proposedEdge = AppBarEdge::kUnknown;
    // Dropped where it began, the bar keeps its present thickness as that edge's size; at another
    // edge, the size already stored there applies.
    if (edge == m_edgeBeforeDrag) {
        if (edge == AppBarEdge::kLeft || edge == AppBarEdge::kRight)
            m_state.dockSize[static_cast<size_t>(edge)] = static_cast<uint32_t>(width());
        else if (edge == AppBarEdge::kTop || edge == AppBarEdge::kBottom)
            m_state.dockSize[static_cast<size_t>(edge)] = static_cast<uint32_t>(height());
    }
    if (edge == AppBarEdge::kFloating) {
        const QRect now = geometry();
        // Right and bottom are stored as left plus width and top plus height, the outside form
        // that SetEdge turns back.
        m_state.floatRect = {now.left(), now.top(), now.left() + now.width(), now.top() + now.height()};
    }
    SetEdge(edge);
}

void AppBarWindow::enterEvent(QEnterEvent* event)
{
    QDialog::enterEvent(event);
    // The strip a hidden bar leaves on screen still belongs to this window, so touching it brings
    // the pointer in and slides the bar out.
    if (m_state.autoHide && !m_shown)
        ShowHidden(true);
}

void AppBarWindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Losing activation to a popup, such as a menu opened from the bar, does not hide it.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && !QApplication::activePopupWidget())
        ShowHidden(false);
}

void AppBarWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Mapping the window writes its state afresh, and a window manager may place a new window where it
    // likes: once mapped, the bar takes its layer and place again.
    if (m_desktop) {
        // Put off until control returns to the event loop, and dropped if the bar is destroyed
        // first. A floating bar gets just its layer, as SetEdge would move it back to its stored
        // rectangle.
        QTimer::singleShot(0, this, [this] {
            if (m_created && isEdge(m_state.edge))
                SetEdge(WorkingEdge());
            else
                applyLayer();
        });
    }
}

void AppBarWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc leaves a bar as it is.
    if (event->key() == Qt::Key_Escape) {
        // QDialog would reject the dialog on this key and so close the bar.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AppBarWindow::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (!m_desktop)
        return;
    // A docked bar has no window manager's frame: it draws its own thin one.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    // A one-pixel outline is drawn on the row and column just past the rectangle's size, so it is
    // shrunk by one to stay inside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace quillon
