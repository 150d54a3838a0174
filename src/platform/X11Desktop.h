#pragma once

#include <QRect>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace quillon {

// The desktop conventions of an X11 window manager (EWMH) that a bar docked at a screen edge needs: a
// dock-type window, the band it reserves (struts), staying above or below other windows, the work area,
// the struts of other programs' panels and a full-screen active window. All coordinates are the X
// server's own pixels, relative to the root window.
class X11Desktop
{
public:
    // Reserved widths at the left, top, right and bottom of the root window.
    using Insets = std::array<int, 4>;

    // Over a connection that stays another's (Qt's); the screen's root window.
    X11Desktop(xcb_connection_t* connection, uint32_t root);
    // A connection of its own to a display ("" for $DISPLAY); null when it cannot be opened.
    static std::unique_ptr<X11Desktop> Connect(const char* display);
    ~X11Desktop();
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    xcb_connection_t* connection() const { return m_connection; }
    uint32_t root() const { return m_root; }
    // A window manager that follows the conventions runs (_NET_SUPPORTING_WM_CHECK).
    bool HasWindowManager() const;

    // Marks a window as a dock (_NET_WM_WINDOW_TYPE_DOCK). Window managers read the type when the
    // window is mapped, so this comes before it is first shown.
    void MakeDock(uint32_t window) const;
    // The band a window reserves at one edge (0 left, 1 top, 2 right, 3 bottom), as
    // _NET_WM_STRUT_PARTIAL and _NET_WM_STRUT: band is the reserved rectangle in root coordinates. An
    // empty band reserves nothing (both properties removed).
    void ReserveBand(uint32_t window, int edge, QRect band) const;
    // Above (_NET_WM_STATE_ABOVE) and below (_NET_WM_STATE_BELOW) other windows; neither is a normal
    // window. A mapped window asks the window manager; an unmapped one sets its own property.
    void SetLayer(uint32_t window, bool above, bool below) const;
    // The window's _NET_WM_STATE atoms hold ABOVE, BELOW or FULLSCREEN (the full atom name works too).
    bool HasState(uint32_t window, const char* stateName) const;

    // The work area of the current desktop (_NET_WORKAREA); the whole root window without one.
    QRect WorkArea() const;
    QSize RootSize() const;
    // The largest band each edge has reserved by the managed windows (_NET_CLIENT_LIST), leaving out
    // the windows given (a bar leaves out itself: the work area already counts its own band).
    Insets ReservedByOthers(const std::vector<uint32_t>& leaveOut) const;
    // The active window (_NET_ACTIVE_WINDOW) is full-screen.
    bool ActiveWindowIsFullScreen() const;
    // Where the window manager placed a window: its outer rectangle in root coordinates.
    QRect FrameGeometry(uint32_t window) const;
    // Waits until the server has handled every request sent so far.
    void Sync() const;

private:
    uint32_t atom(const char* name) const;
    // A 32-bit property's values (CARDINAL, WINDOW or ATOM); empty when it is missing or unreadable.
    std::vector<uint32_t> property32(uint32_t window, const char* name) const;
    void sendState(uint32_t window, uint32_t action, uint32_t first, uint32_t second) const;

    xcb_connection_t* m_connection;
    uint32_t m_root;
    bool m_owned = false;
    mutable std::map<std::string, uint32_t> m_atoms;
};

} // namespace quillon
