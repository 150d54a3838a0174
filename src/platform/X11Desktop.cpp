/*
 * Talks to the X server and the window manager over xcb, using the desktop hints kept as window
 * properties. Reads go through property32, which resolves names through the atom cache and turns a
 * failed request into an empty list, so callers test sizes instead of errors. Property changes and
 * messages use checked requests and wait for their outcome. The connection is either borrowed from
 * the caller or opened by Connect, and only the latter is closed at destruction.
 */
#include "platform/X11Desktop.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quillon {

namespace {

// Replies and errors come from malloc; this frees them at the end of a scope.
struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// Errors of requests without a reply would land in the event queue of the connection's owner (Qt logs
// them); a panel sends few requests, so it waits for each one's outcome and drops the error.
void check(xcb_connection_t* c, xcb_void_cookie_t cookie)
{
    // The result is null on success. xcb_request_check() needs the cookie of a checked request, so
    // the calls below use the _checked variants.
    Reply<xcb_generic_error_t> error(xcb_request_check(c, cookie));
}

// Actions of a _NET_WM_STATE message, followed by its source indication for a normal application.
constexpr uint32_t kRemove = 0;
constexpr uint32_t kAdd = 1;
constexpr uint32_t kFromApplication = 1;

// The property lists its bands as left, right, top, bottom; edges count left, top, right, bottom.
constexpr int kStrutSlot[4] = {0, 2, 1, 3};

} // namespace

X11Desktop::X11Desktop(xcb_connection_t* connection, uint32_t root) : m_connection(connection), m_root(root)
{
}

std::unique_ptr<X11Desktop> X11Desktop::Connect(const char* display)
{
    int screenNumber = 0;
    // An empty display name is treated like null, which makes xcb use the DISPLAY variable.
    // screenNumber receives the screen named there, 1 for ":0.1".
    xcb_connection_t* c = xcb_connect(display && *display ? display : nullptr, &screenNumber);
    if (!c)
        return nullptr;
    if (xcb_connection_has_error(c)) {
        // xcb hands back an object even for a failed connection, and it must still be released.
        xcb_disconnect(c);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Screens can only be reached by stepping the iterator. If the number lies past the last
    // screen, rem reaches 0 and the connection is given up.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return nullptr;
    }
    std::unique_ptr<X11Desktop> desktop(new X11Desktop(c, it.data->root));
    // Marks the connection for closing in the destructor; the constructor alone leaves it with its
    // owner.
    desktop->m_owned = true;
    return desktop;
}

X11Desktop::~X11Desktop()
{
    if (m_owned)
        xcb_disconnect(m_connection);
}

uint32_t X11Desktop::atom(const char* name) const
{
    const auto found = m_atoms.find(name);
    if (found != m_atoms.end())
        return found->second;
    // The 0 asks the server to create the atom if it does not exist yet, so an answered request
    // yields a usable atom. Each new name costs one round trip, later uses none.
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr));
    if (!reply)
        return XCB_ATOM_NONE; // not cached: a broken connection says nothing about the name
    m_atoms.emplace(name, reply->atom);
    return reply->atom;
}

std::vector<uint32_t> X11Desktop::property32(uint32_t window, const char* name) const
{
    // The length counts 4-byte units, so at most 65536 values are read. Any property type is
    // accepted; only the format is checked.
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(m_connection, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 16);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection, cookie, nullptr));
    // A property that is not set comes back with format 0 and ends here too, so callers cannot
    // tell it from an empty one or a failed request.
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 16 bytes make 4 values.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<uint32_t>(values, values + count);
}

bool X11Desktop::HasWindowManager() const
{
    // The check window names itself; a stale id left by a window manager that quit does not.
    const std::vector<uint32_t> check = property32(m_root, "_NET_SUPPORTING_WM_CHECK");
    if (check.empty() || check[0] == XCB_WINDOW_NONE)
        return false;
    // If the window no longer exists, the request fails and the list is empty, which counts as no
    // manager.
    const std::vector<uint32_t> self = property32(check[0], "_NET_SUPPORTING_WM_CHECK");
    return !self.empty() && self[0] == check[0];
}

void X11Desktop::MakeDock(uint32_t window) const
{
    const uint32_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
    check(m_connection,
          xcb_change_property_checked(m_connection, XCB_PROP_MODE_REPLACE, window,
                                      atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock));
}

// Writes the space a panel takes from the screen as both strut properties, for managers that know
// only the older one. Edges are 0 left, 1 top, 2 right, 3 bottom. An empty band or another edge
// number removes the reservation instead.
void X11Desktop::ReserveBand(uint32_t window, int edge, QRect band) const
{
    const uint32_t partialAtom = atom("_NET_WM_STRUT_PARTIAL");
    const uint32_t strutAtom = atom("_NET_WM_STRUT");
    if (band.isEmpty() || edge < 0 || edge > 3) {
        check(m_connection, xcb_delete_property_checked(m_connection, window, partialAtom));
        check(m_connection, xcb_delete_property_checked(m_connection, window, strutAtom));
        return;
    }
    const QSize root = RootSize();
    // Strut values are unsigned, so a negative result must become 0 rather than wrap to a huge
    // width.
    const auto nonNegative = [](int v) { return static_cast<uint32_t>(std::max(v, 0)); };
    uint32_t strut[12] = {};
    uint32_t width = 0;
    // The width is measured from the edge of the whole root window, not from the band itself: on a
    // root 1080 high, a bottom band starting at y 1050 reserves 30.
    switch (edge) {
    case 0:
        width = nonNegative(band.x() + band.width());
        break;
    case 1:
        width = nonNegative(band.y() + band.height());
        break;
    case 2:
        width = nonNegative(root.width() - band.x());
        break;
    case 3:
        width = nonNegative(root.height() - band.y());
        break;
    }
    const int slot = kStrutSlot[edge];
    strut[slot] = width;
    // The band's extent along its edge: y for the side edges, x for top and bottom.
    const bool side = edge == 0 || edge == 2;
    // After the four widths come start and end pairs in the same slot order. A top band has slot
    // 2, so its range goes to strut[8] and strut[9]. QRect's bottom() and right() are the last
    // pixel inside, matching the inclusive end of the property.
    strut[4 + 2 * slot] = nonNegative(side ? band.top() : band.left());
    strut[5 + 2 * slot] = nonNegative(side ? band.bottom() : band.right());
    check(m_connection, xcb_change_property_checked(m_connection, XCB_PROP_MODE_REPLACE, window, partialAtom,
                                                    XCB_ATOM_CARDINAL, 32, 12, strut));
    // The older property holds just the four widths, which are the first four values of the same
    // array.
    check(m_connection, xcb_change_property_checked(m_connection, XCB_PROP_MODE_REPLACE, window, strutAtom,
                                                    XCB_ATOM_CARDINAL, 32, 4, strut));
}

void X11Desktop::sendState(uint32_t window, uint32_t action, uint32_t first, uint32_t second) const
{
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("_NET_WM_STATE");
    event.data.data32[0] = action;
    event.data.data32[1] = first;
    event.data.data32[2] = second;
    event.data.data32[3] = kFromApplication;
    // The message concerns the window but goes to the root with these two masks, because that is
    // where a window manager listens for such requests.
    check(m_connection,
          xcb_send_event_checked(m_connection, 0, m_root,
                                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                 reinterpret_cast<const char*>(&event)));
}

void X11Desktop::SetLayer(uint32_t window, bool above, bool below) const
{
    below = below && !above; // both at once has no meaning; above wins
    const uint32_t aboveAtom = atom("_NET_WM_STATE_ABOVE");
    const uint32_t belowAtom = atom("_NET_WM_STATE_BELOW");

    // A window the manager handles (shown, or iconic with WM_STATE) is changed by request; one that is
    // withdrawn owns its property, which the manager reads when the window is mapped.
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    // No attributes means the window is gone or the connection failed, so there is nothing to
    // change.
    if (!attributes)
        return;
    const bool managed =
        attributes->map_state != XCB_MAP_STATE_UNMAPPED || !property32(window, "WM_STATE").empty();
    if (managed) {
        // One message can name two states. For above it removes BELOW, then adds ABOVE; for below
        // the reverse; with neither wanted it removes both at once and adds nothing.
        const uint32_t removeFirst = above ? belowAtom : aboveAtom;
        const uint32_t removeSecond = above || below ? uint32_t{XCB_ATOM_NONE} : belowAtom;
        sendState(window, kRemove, removeFirst, removeSecond);
        if (above || below)
            sendState(window, kAdd, above ? aboveAtom : belowAtom, XCB_ATOM_NONE);
        xcb_flush(m_connection);
        return;
    }
    // The property is replaced as a whole, so the current list is read first and states other than
    // the two layers are kept.
    std::vector<uint32_t> states = property32(window, "_NET_WM_STATE");
    states.erase(std::remove_if(states.begin(), states.end(),
                                [&](uint32_t a) { return a == aboveAtom || a == belowAtom; }),
                 states.end());
    if (above)
        states.push_back(aboveAtom);
    if (below)
        states.push_back(belowAtom);
    check(m_connection, xcb_change_property_checked(m_connection, XCB_PROP_MODE_REPLACE, window,
                                                    atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                                                    static_cast<uint32_t>(states.size()), states.data()));
}

bool X11Desktop::HasState(uint32_t window, const char* stateName) const
{
    static const char kPrefix[] = "_NET_WM_STATE_";
    // Both "FULLSCREEN" and "_NET_WM_STATE_FULLSCREEN" are accepted. The - 1 leaves the
    // terminating zero out of the comparison.
    const std::string name = std::strncmp(stateName, kPrefix, sizeof kPrefix - 1) == 0
                                 ? std::string(stateName)
                                 : std::string(kPrefix) + stateName;
    const uint32_t wanted = atom(name.c_str());
    const std::vector<uint32_t> states = property32(window, "_NET_WM_STATE");
    // An atom that could not be resolved is 0 and must not match a stray 0 in the list.
    return wanted != XCB_ATOM_NONE && std::find(states.begin(), states.end(), wanted) != states.end();
}

QSize X11Desktop::RootSize() const
{
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, m_root), nullptr));
    // Without an answer the result is Qt's invalid size of -1 by -1, which callers have to expect.
    return geometry ? QSize(geometry->width, geometry->height) : QSize();
}

QRect X11Desktop::WorkArea() const
{
    const std::vector<uint32_t> areas = property32(m_root, "_NET_WORKAREA");
    const std::vector<uint32_t> current = property32(m_root, "_NET_CURRENT_DESKTOP");
    size_t desktop = current.empty() ? 0 : current[0];
    // There are four values per desktop: desktop 2 uses indexes 8 to 11 and needs at least 12
    // values. With a shorter list the first desktop's area is used.
    if (areas.size() < 4 * (desktop + 1))
        desktop = 0;
    // Without a published work area the whole root window is taken.
    if (areas.size() < 4)
        return QRect(QPoint(0, 0), RootSize());
    const uint32_t* a = areas.data() + 4 * desktop;
    return QRect(static_cast<int>(a[0]), static_cast<int>(a[1]), static_cast<int>(a[2]),
                 static_cast<int>(a[3]));
}

// Finds for each edge the widest strut among the managed windows, leaving out the given ones.
// Struts are measured from the same screen edge, so they overlap rather than add up: top panels of
// 24 and 30 give 30, not 54.
X11Desktop::Insets X11Desktop::ReservedByOthers(const std::vector<uint32_t>& leaveOut) const
{
    Insets insets = {0, 0, 0, 0};
    for (const uint32_t window : property32(m_root, "_NET_CLIENT_LIST")) {
        if (std::find(leaveOut.begin(), leaveOut.end(), window) != leaveOut.end())
            continue;
        std::vector<uint32_t> strut = property32(window, "_NET_WM_STRUT_PARTIAL");
        // Windows that set only the older property are read through it; the first four values mean
        // the same in both.
        if (strut.size() < 4)
            strut = property32(window, "_NET_WM_STRUT");
        if (strut.size() < 4)
            continue;
        // Capped before the cast, since a value above 0x7fffffff would turn negative as an int.
        // The slot table turns the property's order into edge order.
        for (int edge = 0; edge < 4; ++edge)
            insets[edge] = std::max(
                insets[edge], static_cast<int>(std::min<uint32_t>(strut[kStrutSlot[edge]], 0x7fffffff)));
    }
    return insets;
}

bool X11Desktop::ActiveWindowIsFullScreen() const
{
    const std::vector<uint32_t> active = property32(m_root, "_NET_ACTIVE_WINDOW");
    // With no active window the manager publishes none, and the answer is false.
    return !active.empty() && active[0] != XCB_WINDOW_NONE && HasState(active[0], "FULLSCREEN");
}

QRect X11Desktop::FrameGeometry(uint32_t window) const
{
    // A reparenting manager puts the window into a frame of its own: the outer rectangle is that of the
    // root's child that holds the window.
    uint32_t top = window;
    for (;;) {
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, top), nullptr));
        // The window may disappear while the tree is being climbed; the empty rectangle tells the
        // caller so.
        if (!tree)
            return QRect();
        // The root has no parent, so asking for the root itself also ends the loop.
        if (tree->parent == m_root || tree->parent == XCB_WINDOW_NONE || top == m_root)
            break;
        top = tree->parent;
    }
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, top), nullptr));
    Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, top, m_root, 0, 0), nullptr));
    if (!geometry || !origin)
        return QRect();
    // X gives position and size without the border: an origin of 12,32 with border 2 and size
    // 800x600 becomes 10,30 and 804x604.
    const int border = geometry->border_width;
    return QRect(origin->dst_x - border, origin->dst_y - border, geometry->width + 2 * border,
                 geometry->height + 2 * border);
}

void X11Desktop::Sync() const
{
    // The focus itself is not used. The server handles a connection's requests in order, so once
    // this reply arrives the earlier ones have been processed.
    Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

} // namespace quillon
