/*
 * Runs ConnectionControl against a fake NetworkManager on a private D-Bus, loopback ports that
 * play the web site, and routing tables written to a temporary directory. The answer to
 * "connected?" comes by three routes: dial-up lines when a modem or PPP device is managed,
 * NetworkManager's state plus a site probe when none is, and a default route plus the probe when
 * the service is absent. Each test sets up the bus side first, then builds the object with
 * control() and calls LoadConnectionLibraries() before asking it anything.
 */
#include "queue/ConnectionControl.h"

#include "FakeNetworkManager.h"
#include "PrivateBus.h"
#include "ScriptedMessageBox.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

using namespace quillon;
using namespace quillon::test;

namespace {

// A loopback TCP port: listening (the web site is up) or closed again (nothing answers there).
class LoopbackPort
{
public:
    // The zeroed address leaves the port at 0, so the kernel picks a free one and getsockname()
    // tells which. In the closed case the number is kept after the socket is gone, which gives a
    // port where a connection attempt finds no listener.
    explicit LoopbackPort(bool listening)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // getsockname() reads this as the size of the buffer and writes back the length used, so
        // it must be set beforehand.
        socklen_t len = sizeof addr;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        if (listening) {
            ::listen(m_fd, 8);
        } else {
            ::close(m_fd);
            // Marks the socket as closed, so the destructor does not close a descriptor number
            // that may by then belong to something else.
            m_fd = -1;
        }
    }
    ~LoopbackPort()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// The column layout of the kernel's /proc/net/route, tab separated, with addresses and masks as
// hexadecimal words.
const char* const kRouteHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// Destination and mask are both zero, which matches every address: this is what makes it the
// default route.
const char* const kDefaultRoute = "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
// The destination is not zero and the mask 00FFFFFF, in little-endian order, covers 24 bits, so
// this row reaches only the local network.
const char* const kLocalRoute = "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";

// Why no line can be hung up, said in this system's terms: no library names, no escape characters.
const char* const kNoDialUpDevice = "NetworkManager non gestisce nessuna connessione remota (modem o PPP).\n"
                                    "La disconnessione automatica non è disponibile.";
// Expected when the service is absent from the bus, as opposed to one that answers but manages no
// modem.
const char* const kNoNetworkManager =
    "NetworkManager non risponde: nessuna connessione remota (modem o PPP) può essere gestita.\n"
    "La disconnessione automatica non è disponibile.";

// The bus is declared before the fake service, so it is destroyed after it and outlives the fake's
// use of its address.
class ConnectionControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_bus.ok())
            GTEST_SKIP() << "no private D-Bus: " << m_bus.error();
    }

    void startNetworkManager()
    {
        m_nm.emplace(m_bus.address());
        ASSERT_TRUE(m_nm->ok());
    }

    // The default route table names a path that does not exist, so a test that passes none cannot
    // pick up the routes of the machine it runs on.
    ConnectionControl control(int webSitePort, const std::string& routeTable = "/nonexistent")
    {
        ConnectionControl::Settings s;
        s.webSiteHost = "127.0.0.1";
        s.webSitePort = webSitePort;
        s.routeTable = routeTable;
        s.busTimeoutMs = 2000;
        s.probeTimeoutMs = 2000;
        return ConnectionControl(m_bus.connect(), s);
    }

    PrivateBus m_bus;
    std::optional<FakeNetworkManager> m_nm;
    TempDir m_dir;
};

} // namespace

// With a modem managed, only dial-up lines count; the network card and the web site are not consulted.
TEST_F(ConnectionControlTest, DialUpLinesDecideWhetherConnected)
{
    struct Line
    {
        const char* type;
        uint32_t state;
        // Chooses which of the two devices carries the line: the modem if true, the network card
        // if false.
        bool overModem;
    };
    struct Case
    {
        const char* name;
        std::vector<Line> lines;
        bool connected;
    };
    // A line counts by its type or by its device: PPPoE runs over the card and still counts, while
    // bluetooth counts because it is on the modem. It must also be activated, and there must be
    // exactly one: two activated lines give false.
    const std::vector<Case> cases = {
        {"network card only", {{"802-3-ethernet", FakeNetworkManager::kActivated, false}}, false},
        {"one line activated", {{"gsm", FakeNetworkManager::kActivated, true}}, true},
        {"one line still dialling", {{"gsm", FakeNetworkManager::kActivating, true}}, false},
        {"card and an activated line",
         {{"802-3-ethernet", FakeNetworkManager::kActivated, false},
          {"gsm", FakeNetworkManager::kActivated, true}},
         true},
        {"PPPoE line", {{"pppoe", FakeNetworkManager::kActivated, false}}, true},
        {"line known only by its modem device", {{"bluetooth", FakeNetworkManager::kActivated, true}}, true},
        {"two lines activated",
         {{"gsm", FakeNetworkManager::kActivated, true}, {"cdma", FakeNetworkManager::kActivated, true}},
         false},
    };
    // The site answers in all cases, so a false result cannot be put down to a failed probe.
    LoopbackPort site(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startNetworkManager();
        // Both devices exist in every case, so dial-up is available even where the only active
        // connection is the card's.
        const std::string ethernet = m_nm->addDevice(FakeNetworkManager::kEthernet);
        const std::string modem = m_nm->addDevice(FakeNetworkManager::kModem);
        for (const Line& l : c.lines)
            m_nm->addActiveConnection(l.type, l.state, {l.overModem ? modem : ethernet});
        ConnectionControl cc = control(site.port());
        cc.LoadConnectionLibraries();
        ASSERT_TRUE(cc.dialUpAvailable());
        EXPECT_EQ(cc.DialUpMissingReason(), "");
        EXPECT_EQ(cc.IsConnected(), c.connected);
        // Drops the fake with its devices and lines, so the next case starts from an empty one.
        m_nm.reset();
    }
}

TEST_F(ConnectionControlTest, HangUpDeactivatesTheOneLine)
{
    startNetworkManager();
    const std::string ppp = m_nm->addDevice(FakeNetworkManager::kPpp);
    m_nm->addDevice(FakeNetworkManager::kEthernet);
    const std::string line = m_nm->addActiveConnection("gsm", FakeNetworkManager::kActivated, {ppp});
    ConnectionControl cc = control(1);
    cc.LoadConnectionLibraries();
    ASSERT_TRUE(cc.IsConnected());

    ScriptedMessageBox boxes; // none expected
    EXPECT_TRUE(cc.HangUp());
    // The one request made names the very path that addActiveConnection() returned, not the device
    // or the card.
    EXPECT_EQ(m_nm->deactivated(), std::vector<std::string>{line});
    EXPECT_FALSE(cc.IsConnected());
    // Nothing left to hang up is still a success.
    EXPECT_TRUE(cc.HangUp());
    // The count stays at 1: the second call succeeded without sending another request.
    EXPECT_EQ(m_nm->deactivated().size(), 1u);
}

TEST_F(ConnectionControlTest, HangUpWithTwoLinesLeavesBothAndRefusalIsAFailure)
{
    startNetworkManager();
    const std::string modem = m_nm->addDevice(FakeNetworkManager::kModem);
    const std::string first = m_nm->addActiveConnection("gsm", FakeNetworkManager::kActivated, {modem});
    const std::string second = m_nm->addActiveConnection("cdma", FakeNetworkManager::kActivated, {modem});
    ConnectionControl cc = control(1);
    cc.LoadConnectionLibraries();
    ScriptedMessageBox boxes;
    // Two lines do not fit the one-entry listing: nothing is hung up.
    EXPECT_TRUE(cc.HangUp());
    EXPECT_TRUE(m_nm->deactivated().empty());

    // The service is replaced while the same ConnectionControl is kept, with no second
    // LoadConnectionLibraries(). It has to find the new line by itself.
    m_nm.reset();
    startNetworkManager();
    const std::string modem2 = m_nm->addDevice(FakeNetworkManager::kModem);
    m_nm->addActiveConnection("gsm", FakeNetworkManager::kActivated, {modem2});
    m_nm->refuseDeactivation(true);
    // False is kept for a line that is there and could not be taken down; finding no single line
    // to hang up returned true above.
    EXPECT_FALSE(cc.HangUp());
}

// NetworkManager without a modem: no hang-up (and a message that says why), and the online test plus the
// web site probe.
TEST_F(ConnectionControlTest, WithoutDialUpDeviceTheOnlineStateAndProbeDecide)
{
    startNetworkManager();
    m_nm->addDevice(FakeNetworkManager::kEthernet);
    LoopbackPort up(true);
    LoopbackPort down(false);
    {
        ConnectionControl cc = control(up.port());
        cc.LoadConnectionLibraries();
        EXPECT_FALSE(cc.dialUpAvailable());

        ScriptedMessageBox boxes;
        // With true the refusal is silent: no box has been scripted yet at this point.
        EXPECT_FALSE(cc.EnsureDialUp(true));
        // Two boxes, one for EnsureDialUp(false) and one for HangUp().
        boxes.expect(kNoDialUpDevice).expect(kNoDialUpDevice);
        EXPECT_FALSE(cc.EnsureDialUp(false));
        EXPECT_FALSE(cc.HangUp());
        boxes.verify();
        for (const auto& shown : boxes.shown()) {
            EXPECT_EQ(shown.text, kNoDialUpDevice);
            EXPECT_EQ(shown.title, "");
            EXPECT_EQ(shown.icon, MessageBox::Icon::Warning);
            EXPECT_EQ(shown.buttons, MessageBox::Buttons::Ok);
        }

        EXPECT_TRUE(cc.IsConnected());
        m_nm->setState(20); // DISCONNECTED
        EXPECT_FALSE(cc.IsConnected());
        m_nm->setState(70);
        EXPECT_TRUE(cc.IsConnected()); // never cached
    }
    // The state is still the 70 set above, under which the reachable site gave true, so here the
    // dead port alone makes the answer false.
    ConnectionControl unreachable = control(down.port());
    unreachable.LoadConnectionLibraries();
    EXPECT_FALSE(unreachable.IsConnected());
}

// No NetworkManager on the bus: a default route, then the probe.
TEST_F(ConnectionControlTest, WithoutNetworkManagerTheRoutingTableAndProbeDecide)
{
    LoopbackPort up(true);
    LoopbackPort down(false);
    const std::string withDefault = m_dir.file("route-default");
    const std::string localOnly = m_dir.file("route-local");
    // The default route comes second, so a reader that stopped at the first row would miss it.
    writeAll(withDefault, std::string(kRouteHeader) + kLocalRoute + kDefaultRoute);
    writeAll(localOnly, std::string(kRouteHeader) + kLocalRoute);
    struct Case
    {
        const char* name;
        std::string routes;
        int site;
        bool connected;
    };
    // Both conditions are needed: each false case takes away just one of them, and an unreadable
    // table counts as having no default route.
    const std::vector<Case> cases = {
        {"default route, site up", withDefault, up.port(), true},
        {"default route, site down", withDefault, down.port(), false},
        {"no default route", localOnly, up.port(), false},
        {"no routing table", m_dir.file("missing"), up.port(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionControl cc = control(c.site, c.routes);
        cc.LoadConnectionLibraries();
        EXPECT_FALSE(cc.dialUpAvailable());
        EXPECT_EQ(cc.IsConnected(), c.connected);
    }
    ScriptedMessageBox boxes;
    boxes.expect(kNoNetworkManager);
    ConnectionControl cc = control(up.port());
    cc.LoadConnectionLibraries();
    EXPECT_FALSE(cc.EnsureDialUp(false));
    boxes.verify();
    // Fatal on purpose: front() on an empty list would be undefined.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown().front().text, kNoNetworkManager);
}
