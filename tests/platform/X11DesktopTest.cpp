#include "platform/X11Desktop.h"

#include "Eventually.h"
#include "X11Session.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

using namespace quillon;
using quillon::test::X11Session;

void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.width() << "x" << r.height() << "+" << r.x() << "+" << r.y();
}

namespace {

xcb_atom_t atomNamed(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The windows a root property lists, for _NET_CLIENT_LIST and _NET_CLIENT_LIST_STACKING (bottom first).
std::vector<uint32_t> rootWindows(const X11Desktop& desktop, const char* property)
{
    xcb_connection_t* c = desktop.connection();
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, desktop.root(), atomNamed(c, property), XCB_ATOM_WINDOW, 0, 4096), nullptr);
    std::vector<uint32_t> windows;
    if (reply) {
        const auto* ids = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        windows.assign(ids, ids + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return windows;
}

// The window manager has taken the window in (it lists it among its clients).
bool isManaged(const X11Desktop& desktop, uint32_t window)
{
    const std::vector<uint32_t> clients = rootWindows(desktop, "_NET_CLIENT_LIST");
    return std::find(clients.begin(), clients.end(), window) != clients.end();
}

// The window manager stacks the first window over the second.
bool stackedOver(const X11Desktop& desktop, uint32_t upper, uint32_t lower)
{
    const std::vector<uint32_t> stack = rootWindows(desktop, "_NET_CLIENT_LIST_STACKING");
    const auto up = std::find(stack.begin(), stack.end(), upper),
               low = std::find(stack.begin(), stack.end(), lower);
    return up != stack.end() && low != stack.end() && up > low;
}

// A plain top-level window of the test's own, destroyed with the object.
class Window
{
public:
    Window(const X11Desktop& desktop, QRect rect)
        : m_desktop(desktop), m_c(desktop.connection()), m_id(xcb_generate_id(m_c))
    {
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_id, desktop.root(), static_cast<int16_t>(rect.x()),
                          static_cast<int16_t>(rect.y()), static_cast<uint16_t>(rect.width()),
                          static_cast<uint16_t>(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        // Placed by the program, as a toolkit marks a window it positions (openbox places the others).
        uint32_t hints[18] = {kUserPosition | kUserSize, static_cast<uint32_t>(rect.x()),
                              static_cast<uint32_t>(rect.y()), static_cast<uint32_t>(rect.width()),
                              static_cast<uint32_t>(rect.height())};
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_id, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        xcb_flush(m_c);
    }
    // The next test starts without it: the window manager has let it go.
    ~Window()
    {
        xcb_destroy_window(m_c, m_id);
        xcb_flush(m_c);
        test::eventually([&] { return !isManaged(m_desktop, m_id); });
    }
    uint32_t id() const { return m_id; }
    void map() const
    {
        xcb_map_window(m_c, m_id);
        xcb_flush(m_c);
    }
    void setAtoms(const char* property, std::vector<uint32_t> atoms) const
    {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_id, atomNamed(m_c, property), XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(atoms.size()), atoms.data());
        xcb_flush(m_c);
    }

private:
    static constexpr uint32_t kUserPosition = 1, kUserSize = 2;
    const X11Desktop& m_desktop;
    xcb_connection_t* m_c;
    uint32_t m_id;
};

class X11DesktopTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!X11Session::Available())
            return;
        s_session = std::make_unique<X11Session>();
        // One connection for the suite: a new one could be given the window ids of the last, which
        // openbox may still be letting go of.
        if (s_session->ok())
            s_desktop = X11Desktop::Connect(s_session->display().c_str());
    }
    static void TearDownTestSuite()
    {
        s_desktop.reset();
        s_session.reset();
    }

    void SetUp() override
    {
        if (!s_session)
            GTEST_SKIP() << "Xvfb and openbox are needed for the desktop tests";
        ASSERT_TRUE(s_session->ok()) << s_session->error();
        ASSERT_TRUE(s_desktop);
        desktop = s_desktop.get();
        ASSERT_TRUE(desktop->HasWindowManager());
    }

    void activate(uint32_t window) const
    {
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atomNamed(desktop->connection(), "_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 2; // from a pager: no focus-stealing prevention
        xcb_send_event(desktop->connection(), 0, desktop->root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(desktop->connection());
    }

    bool managed(uint32_t window) const { return isManaged(*desktop, window); }

    static inline std::unique_ptr<X11Session> s_session;
    static inline std::unique_ptr<X11Desktop> s_desktop;
    const X11Desktop* desktop = nullptr;
};

const QRect kScreen(0, 0, 1280, 800);

// A bar that moves from edge to edge on a shown dock window: the work area gives up exactly its band.
TEST_F(X11DesktopTest, ReservedBandShrinksTheWorkAreaAtEachEdgeAndAnEmptyBandRestoresIt)
{
    EXPECT_EQ(desktop->RootSize(), kScreen.size());
    EXPECT_EQ(desktop->WorkArea(), kScreen);

    const QRect bottom(0, 760, 1280, 40);
    Window bar(*desktop, bottom);
    desktop->MakeDock(bar.id());
    desktop->ReserveBand(bar.id(), 3, bottom);
    bar.map();
    ASSERT_TRUE(test::eventually([&] { return desktop->WorkArea() == QRect(0, 0, 1280, 760); }));
    EXPECT_EQ(desktop->FrameGeometry(bar.id()), bottom); // a dock gets no frame and stays put

    const struct
    {
        int edge;
        QRect band;
        QRect workArea;
    } cases[] = {
        {1, QRect(0, 0, 1280, 40), QRect(0, 40, 1280, 760)},
        {0, QRect(0, 0, 40, 800), QRect(40, 0, 1240, 800)},
        {2, QRect(1240, 0, 40, 800), QRect(0, 0, 1240, 800)},
        {3, QRect(0, 760, 1280, 40), QRect(0, 0, 1280, 760)},
        {3, QRect(200, 700, 500, 40), QRect(0, 0, 1280, 700)}, // a short bar away from the edge
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        desktop->ReserveBand(bar.id(), c.edge, c.band);
        EXPECT_TRUE(test::eventually([&] { return desktop->WorkArea() == c.workArea; }));
        desktop->ReserveBand(bar.id(), c.edge, QRect());
        EXPECT_TRUE(test::eventually([&] { return desktop->WorkArea() == kScreen; }));
    }
}

// Other panels' bands, whether they give the partial form or only the plain one, count per edge at
// their largest; the windows left out and windows not shown do not count.
TEST_F(X11DesktopTest, ReservedByOthersTakesTheLargestBandPerEdgeLeavingOutTheGivenWindows)
{
    Window bar(*desktop, QRect(0, 760, 1280, 40));
    Window tall(*desktop, QRect(0, 740, 1280, 60));
    Window side(*desktop, QRect(0, 0, 30, 800));
    Window hidden(*desktop, QRect(0, 0, 1280, 100));
    for (const Window* w : {&bar, &tall, &side, &hidden})
        desktop->MakeDock(w->id());
    desktop->ReserveBand(bar.id(), 3, QRect(0, 760, 1280, 40));
    desktop->ReserveBand(tall.id(), 3, QRect(0, 740, 1280, 60));
    desktop->ReserveBand(hidden.id(), 1, QRect(0, 0, 1280, 100));
    const uint32_t plain[4] = {30, 0, 20, 0}; // left, right, top, bottom
    xcb_change_property(desktop->connection(), XCB_PROP_MODE_REPLACE, side.id(),
                        atomNamed(desktop->connection(), "_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4, plain);
    for (const Window* w : {&bar, &tall, &side})
        w->map();
    ASSERT_TRUE(
        test::eventually([&] { return managed(bar.id()) && managed(tall.id()) && managed(side.id()); }));

    using Insets = X11Desktop::Insets;
    EXPECT_EQ(desktop->ReservedByOthers({}), (Insets{30, 20, 0, 60}));
    EXPECT_EQ(desktop->ReservedByOthers({tall.id()}), (Insets{30, 20, 0, 40}));
    EXPECT_EQ(desktop->ReservedByOthers({bar.id(), tall.id()}), (Insets{30, 20, 0, 0}));
    EXPECT_EQ(desktop->ReservedByOthers({side.id(), bar.id(), tall.id()}), (Insets{0, 0, 0, 0}));
}

// The layer is the window manager's to apply: a window kept above stays over one raised after it, a
// window kept below stays under the other even when raised itself; a normal window goes where raised.
// A window not yet shown carries its layer into the map.
TEST_F(X11DesktopTest, LayerReachesTheWindowManagerBeforeAndAfterTheWindowIsShown)
{
    Window shown(*desktop, QRect(100, 100, 300, 200));
    Window other(*desktop, QRect(150, 150, 300, 200));
    shown.map();
    other.map();
    ASSERT_TRUE(test::eventually([&] { return managed(shown.id()) && managed(other.id()); }));

    const struct
    {
        bool above, below, raiseShown, shownOnTop;
    } layers[] = {
        {true, false, false, true}, {false, true, true, false}, {false, false, false, false},
        {false, false, true, true}, {true, false, false, true}, {false, false, false, false},
    };
    for (const auto& l : layers) {
        SCOPED_TRACE(testing::Message() << "above " << l.above << " below " << l.below << " raised "
                                        << (l.raiseShown ? "shown" : "other"));
        desktop->SetLayer(shown.id(), l.above, l.below);
        activate(l.raiseShown ? shown.id() : other.id());
        EXPECT_TRUE(test::eventually([&] {
            return desktop->HasState(shown.id(), "ABOVE") == l.above &&
                   desktop->HasState(shown.id(), "_NET_WM_STATE_BELOW") == l.below &&
                   stackedOver(*desktop, shown.id(), other.id()) == l.shownOnTop;
        }));
    }

    Window later(*desktop, QRect(200, 200, 300, 200));
    desktop->SetLayer(later.id(), true, false);
    desktop->SetLayer(later.id(), false, true);
    later.map();
    ASSERT_TRUE(test::eventually([&] { return managed(later.id()); }));
    activate(later.id());
    EXPECT_TRUE(test::eventually([&] {
        return desktop->HasState(later.id(), "BELOW") && !desktop->HasState(later.id(), "ABOVE") &&
               stackedOver(*desktop, shown.id(), later.id());
    }));
}

TEST_F(X11DesktopTest, ActiveWindowIsFullScreenFollowsTheFocus)
{
    Window normal(*desktop, QRect(100, 100, 300, 200));
    Window film(*desktop, QRect(200, 200, 300, 200));
    film.setAtoms("_NET_WM_STATE", {atomNamed(desktop->connection(), "_NET_WM_STATE_FULLSCREEN")});
    normal.map();
    film.map();
    ASSERT_TRUE(test::eventually([&] { return managed(normal.id()) && managed(film.id()); }));

    for (int round = 0; round < 2; ++round) {
        activate(film.id());
        EXPECT_TRUE(test::eventually([&] { return desktop->ActiveWindowIsFullScreen(); }));
        EXPECT_EQ(desktop->FrameGeometry(film.id()), kScreen);
        activate(normal.id());
        EXPECT_TRUE(test::eventually([&] { return !desktop->ActiveWindowIsFullScreen(); }));
    }
}

// A decorated window's outer rectangle is its frame's; a window that is gone gives nothing back.
TEST_F(X11DesktopTest, FrameGeometryIsTheFrameAndMissingWindowsGiveDefaults)
{
    Window shown(*desktop, QRect(100, 100, 300, 200));
    shown.map();
    ASSERT_TRUE(test::eventually(
        [&] { return managed(shown.id()) && desktop->FrameGeometry(shown.id()).height() > 200; }));
    const QRect frame = desktop->FrameGeometry(shown.id());
    EXPECT_GE(frame.width(), 300);
    EXPECT_TRUE(kScreen.contains(frame)) << frame.x() << "," << frame.y();

    uint32_t gone = 0;
    {
        Window w(*desktop, QRect(0, 0, 10, 10));
        gone = w.id();
    }
    desktop->Sync();
    EXPECT_EQ(desktop->FrameGeometry(gone), QRect());
    EXPECT_FALSE(desktop->HasState(gone, "ABOVE"));
    desktop->MakeDock(gone);
    desktop->ReserveBand(gone, 3, QRect(0, 760, 1280, 40));
    desktop->SetLayer(gone, true, false);
    EXPECT_TRUE(desktop->HasWindowManager()); // the connection survives the errors
    EXPECT_EQ(X11Desktop::Connect(":999"), nullptr);
}

} // namespace
