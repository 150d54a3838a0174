#pragma once

#include "strip/AppBarShell.h"
#include "strip/AppBarState.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>
#include <string_view>

namespace quillon {

class X11Desktop;

// A window that behaves like a desktop panel: docked at an edge of the screen it reserves that band so
// that maximised windows leave it free, or it hides at the edge and slides out under the mouse; it can
// stay above other windows and be dragged from one edge to another. Derived bars set the flags and the
// state; the virtual operations let them follow what happens.
//
// On X11 the bar is a dock window of the window manager (struts reserve its band). Elsewhere (a Wayland
// session, the offscreen platform) it is a normal floating window at the bottom of the screen and
// CanDock() is false.
class AppBarWindow : public QDialog, private AppBarClient
{
    Q_OBJECT

public:
    // What a bar allows (flags).
    static constexpr int kAllowLeftRight = 1;
    static constexpr int kAllowTopBottom = 2;
    static constexpr int kAllowFloat = 4;
    static constexpr int kFollowTaskbarAutoHide = 16;
    static constexpr int kFollowTaskbarOnTop = 32;
    // The timer period of the hide check, and the slide's length.
    static constexpr int kHideCheckMs = 400;

    explicit AppBarWindow(QWidget* parent = nullptr);
    ~AppBarWindow() override;

    // Docking needs an X11 session with a window manager.
    static bool CanDock();

    // Creates the native window and registers the bar with the desktop; the state is applied from
    // then on. Showing stays with the caller.
    void CreateBar();
    bool IsCreated() const { return m_created; }

    // Takes the fields of a record (no more than 48 bytes, no more than its size field says) and, once
    // created, applies the working edge.
    void SetState(std::string_view record);
    void SetState(const AppBarState& state);
    const AppBarState& State() const { return m_state; }
    // Docks at an edge, floats, or (unknown) leaves the desktop.
    void SetEdge(int edge);
    // Follows the desktop's auto-hide and always-on-top bits where the flags allow it (mask bit 1 auto-
    // hide, bit 2 on top).
    void SetAutoHideAndOnTop(uint32_t mask, uint32_t state);
    int GetEdgeFromPoint(QPoint global, bool ctrlHeld) const;
    // The docked rectangle at an edge, in global coordinates; floating leaves current as it is.
    QRect GetDockRect(int edge, QRect current) const;
    // Slides an auto-hiding bar out (true) or back to its band (false).
    void ShowHidden(bool show);

    // The proposed edge while dragging, else the state's edge.
    int WorkingEdge() const;
    int ProposedEdge() const { return m_proposedEdge; }
    bool IsShown() const { return m_shown; }
    bool FullScreenAppOpen() const { return m_fullScreenAppOpen; }
    bool IsSliding() const { return m_slideTimer.isActive(); }
    // The band reserved with the desktop (empty while auto-hiding, floating or unknown).
    QRect ReservedBand() const { return m_reserved; }

protected:
    // Called after every edge change (proposed false) and while dragging whenever the proposed edge is
    // worked out (proposed true).
    virtual void OnAppBarStateChange(bool proposed, int edge);
    // Another bar already auto-hides at this edge: the message, with the bar's window title.
    virtual void OnAutoHideConflict();
    // A full-screen window opened (true) or closed on the bar's screen.
    virtual void OnFullScreenApp(bool open);
    // Other bars or panels moved.
    virtual void OnPosChanged();
    virtual void OnStateChange(uint32_t changedMask, uint32_t state);
    virtual void OnWindowArrange(bool beginning);
    // A press and release of the primary button without dragging, at a point of the bar.
    virtual void OnBarClicked(QPoint local);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    AppBarState m_state;
    int m_flags = 0;
    int m_widthStep = 0;
    int m_heightStep = 0;

private:
    void OnShellPosChanged() override { OnPosChanged(); }
    void hideCheckTick();
    void watchFullScreen();
    void slideTo(QRect target);
    void slideTick();
    void applyLayer();
    void reserve(int edge, QRect band);
    QRect screenRect() const;
    QRect availableFor(int edge) const;
    QRect autoHideRect(int edge, QRect bar, bool shown) const;

    std::unique_ptr<X11Desktop> m_desktop;
    uint32_t m_taskbarState = 0;
    int m_proposedEdge = AppBarEdge::kUnknown;
    bool m_fullScreenAppOpen = false;
    bool m_shown = false;
    bool m_created = false;
    // Without docking the bar is placed at its edge once.
    bool m_placed = false;
    QRect m_reserved;
    QTimer m_hideCheck;
    QTimer m_slideTimer;
    QElapsedTimer m_slideClock;
    QRect m_slideFrom;
    QRect m_slideTarget;
    // Dragging: where the press was, and whether it became a drag.
    QPoint m_pressGlobal;
    bool m_pressed = false;
    bool m_dragging = false;
    int m_edgeBeforeDrag = AppBarEdge::kUnknown;
};

} // namespace quillon
