/*
 * Runs NewsCheck end to end: tests put numbered .nws files in a temporary site folder, a loopback
 * simulator serves them, and the check fetches them through a real HttpEngine. What it shows lands
 * in a recording presenter, and what it stores is read back from an options file in a second
 * temporary folder. Tests move time through m_now, the clock of the objects built by check(). The
 * news number and the check date must move together when an item is found, and both stay put when
 * none is. Other tests cover numbering, addresses, due days and the single start on a separate
 * thread.
 */
#include "gateway/NewsCheck.h"
#include "RomeTime.h"

#include "gateway/HttpEngine.h"
#include "gateway/NewsPresenter.h"
#include "settings/Options.h"

#include "GatewaySim.h"
#include "ScriptedMessageBox.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <future>
#include <mutex>
#include <random>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace quillon;
using namespace quillon::test;

namespace {

// Stands in for the news window. A check started by StartIfDue calls ShowNews on another thread
// than the one reading items(), so both go through the mutex.
class RecordingPresenter : public NewsPresenter
{
public:
    struct Item
    {
        std::string title;
        std::string text;
        // Kept so that a test can prove the item was shown from a thread other than its own.
        std::thread::id thread;
    };
    void ShowNews(const std::string& title, const std::string& text) override
    {
        std::lock_guard lock(m_mutex);
        m_items.push_back({title, text, std::this_thread::get_id()});
    }
    // Returns a copy made under the lock, so callers can loop over it while a check may still be
    // adding items.
    std::vector<Item> items() const
    {
        std::lock_guard lock(m_mutex);
        return m_items;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Item> m_items;
};

const int32_t kNow = 1718000000; // June 2024

// A loopback port nothing listens on.
int closedPort()
{
    // The address keeps port 0, so bind lets the system pick a free port and getsockname reads the
    // choice back. Closing the socket leaves that port without a listener.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Members are destroyed in reverse order, so the simulator and the engine are gone before the two
// temporary folders they work with.
class NewsCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Due days are calendar days in local time. Fixing the zone makes the day boundaries the
        // same on every machine, and tzset makes the C library pick up the change.
        setenv("TZ", "Europe/Rome", 1);
        tzset();
        std::filesystem::create_directories(m_site.file("marrownews"));
        m_sim.setSiteFolder(m_site.path());
        // Port 0 again means any free port; check() asks m_sim.port() for the real one.
        ASSERT_TRUE(m_sim.start("127.0.0.1", 0));
        ASSERT_TRUE(m_engine.Configure(HttpEngine::kAccessDirect, "", 0, false));
        // One answered request first: the simulator's stop() hangs when it comes before its loop runs.
        HttpFetch home;
        ASSERT_TRUE(m_engine.Fetch(HttpSession{"probe", HttpEngine::kAccessDirect, ""},
                                   "http://127.0.0.1:" + std::to_string(m_sim.port()) + "/", home));
        // Drops the probe request, so that the request lists and counts in the tests hold news
        // requests alone.
        m_sim.clear();
        m_options.ResetDefaults();
        m_options.SetFilePath(m_data.file("options.ini"));
        // A recognisable old time: a failed check must leave exactly this value, a successful one
        // replaces it with m_now.
        m_options.lastVersionCheck = 1000;
    }

    // Writes the bytes as given, so a test controls line ends, encoding and null bytes itself.
    void publish(const std::string& number, const std::string& content)
    {
        writeAll(m_site.file("marrownews/" + number + ".nws"), content);
    }

    // Without a port the check talks to the simulator. The clock reads m_now at each call, so a
    // test can move time under an existing NewsCheck; the lambda holds this, so the object must
    // not outlive the fixture.
    NewsCheck check(int port = 0)
    {
        return NewsCheck(m_options, m_engine, m_presenter, "127.0.0.1", port ? port : m_sim.port(),
                         [this] { return m_now.load(); });
    }

    // The news state as the next start of the program would read it.
    std::pair<std::string, int32_t> saved() const
    {
        // A fresh Options object proves that the values reached the disk; m_options would show
        // them even if nothing had been saved.
        Options back;
        back.ResetDefaults();
        back.SetFilePath(m_data.file("options.ini"));
        back.LoadAll();
        return {back.lastNews, back.lastVersionCheck};
    }

    // Also checks the user agent of each recorded request, so a test that calls this verifies the
    // agent along with the paths.
    std::vector<std::string> newsRequests() const
    {
        std::vector<std::string> paths;
        for (const auto& r : m_sim.requests()) {
            EXPECT_EQ(r.userAgent, HttpEngine::kNewsAgent);
            paths.push_back(r.path);
        }
        return paths;
    }

    ScriptedMessageBox m_boxes; // a news check never shows an error box
    TempDir m_site;
    TempDir m_data;
    GatewaySim m_sim;
    HttpEngine m_engine;
    Options m_options;
    RecordingPresenter m_presenter;
    // Atomic because a check running on its own thread may read the clock while the test thread
    // owns the fixture.
    std::atomic<int32_t> m_now{kNow};
};

} // namespace

TEST_F(NewsCheckTest, MissingItemChangesNothingAndIsAskedForAgain)
{
    NewsCheck news = check();
    // The same object asks twice: a 404 must not advance the number, so both requests name 010601.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const NewsCheck::Result r = news.CheckNews();
        EXPECT_FALSE(r.found);
        EXPECT_EQ(r.status, 404);
    }
    EXPECT_TRUE(m_presenter.items().empty());
    EXPECT_EQ(m_options.lastNews, "010601");
    EXPECT_EQ(m_options.lastVersionCheck, 1000);
    // A failed check does not even create the options file.
    EXPECT_FALSE(std::filesystem::exists(m_data.file("options.ini")));
    EXPECT_EQ(newsRequests(), (std::vector<std::string>{"/marrownews/010601.nws", "/marrownews/010601.nws"}));
}

TEST_F(NewsCheckTest, FoundItemsAreShownOnceAndTheNumberMovesOnAndIsSaved)
{
    // Windows line ends, no final line break, Windows-1252 text.
    publish("010601", "Novit\xE0 in Quillon\r\nPrima riga\r\nSeconda riga");
    // A title line with nothing after it: it still gets a box, with no text below the title.
    publish("010602", "Solo il titolo\n");
    NewsCheck news = check();

    NewsCheck::Result r = news.CheckNews();
    ASSERT_TRUE(r.found);
    EXPECT_TRUE(r.shown);
    EXPECT_EQ(m_options.lastNews, "010602");
    EXPECT_EQ(m_options.lastVersionCheck, kNow);
    EXPECT_EQ(saved(), std::make_pair(std::string("010602"), kNow));

    // Exactly one day later, so the saved date can be told apart from the first success.
    m_now = kNow + 86400;
    r = news.CheckNews();
    ASSERT_TRUE(r.found);
    EXPECT_EQ(saved(), std::make_pair(std::string("010603"), kNow + 86400));

    // The next number is not published yet: the saved state stays as the last success left it.
    m_now = kNow + 2 * 86400;
    r = news.CheckNews();
    EXPECT_FALSE(r.found);
    EXPECT_EQ(saved(), std::make_pair(std::string("010603"), kNow + 86400));

    // The first line becomes the title and the rest the text. CRLF turns into LF and the last line
    // gains a line break, while the byte E0 passes through unconverted.
    const auto items = m_presenter.items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].title, "Novit\xE0 in Quillon");
    EXPECT_EQ(items[0].text, "Prima riga\nSeconda riga\n");
    EXPECT_EQ(items[1].title, "Solo il titolo");
    EXPECT_EQ(items[1].text, "");
    // The third request shows that 010603 was asked for, although its absence left the saved state
    // alone.
    EXPECT_EQ(newsRequests(), (std::vector<std::string>{"/marrownews/010601.nws", "/marrownews/010602.nws",
                                                        "/marrownews/010603.nws"}));
}

TEST_F(NewsCheckTest, EmptyItemCountsAsFoundWithoutABox)
{
    publish("010601", "");
    NewsCheck news = check();
    const NewsCheck::Result r = news.CheckNews();
    // Found and shown are separate results: the number and date still move on, otherwise the same
    // blank item would be fetched at every later check.
    EXPECT_TRUE(r.found);
    EXPECT_FALSE(r.shown);
    EXPECT_TRUE(m_presenter.items().empty());
    EXPECT_EQ(saved(), std::make_pair(std::string("010602"), kNow));
}

TEST_F(NewsCheckTest, UnreachableSiteIsSilentlyNotFound)
{
    // The item does exist on the simulator, so the failure can come from the closed port alone.
    publish("010601", "Titolo\nTesto\n");
    NewsCheck news = check(closedPort());
    const NewsCheck::Result r = news.CheckNews();
    EXPECT_FALSE(r.found);
    // Status 0 means that no HTTP answer arrived, unlike the 404 of a missing item.
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(m_presenter.items().empty());
    EXPECT_EQ(m_options.lastNews, "010601");
    EXPECT_FALSE(std::filesystem::exists(m_data.file("options.ini")));
}

// Whatever the site sends is shown as a short plain text: no control bytes, nothing beyond the cap.
TEST_F(NewsCheckTest, HugeOrBinaryItemIsCappedAndShownAsPlainText)
{
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string binary(3 * 1024 * 1024, '\0');
    for (char& c : binary)
        c = static_cast<char>(random() & 0xFF);
    publish("010601", binary);
    // The literal holds a null byte, so its length is passed explicitly; sizeof counts the closing
    // null too, hence the minus one.
    static const char kControls[] = "Titolo\0con\x1b[31m\x07 byte nulli\n";
    publish("010602", std::string(kControls, sizeof kControls - 1) + std::string(100000, 'x'));
    NewsCheck news = check();
    EXPECT_TRUE(news.CheckNews().found);
    EXPECT_TRUE(news.CheckNews().found);
    EXPECT_EQ(m_options.lastNews, "010603");

    const auto items = m_presenter.items();
    ASSERT_EQ(items.size(), 2u);
    for (const auto& item : items) {
        // The extra byte leaves room for the line break that may be added at the end of the text.
        EXPECT_LE(item.title.size() + item.text.size(), NewsCheck::kMaxNewsBytes + 1);
        // Unsigned, because bytes from 0x80 up would be negative as plain char and fail the
        // comparison with 0x20.
        for (const unsigned char c : item.title)
            EXPECT_TRUE(c >= 0x20 || c == '\t') << int(c);
        for (const unsigned char c : item.text)
            EXPECT_TRUE(c >= 0x20 || c == '\t' || c == '\n') << int(c);
    }
    // Each control byte becomes one space. The byte 07 was already followed by a space, which is
    // why two stand before "byte".
    EXPECT_EQ(items[1].title, "Titolo con [31m  byte nulli");
}

TEST_F(NewsCheckTest, NumbersAndAddresses)
{
    // Numbers are padded to six digits but not limited to them: 999999 grows to seven. Leading
    // zeros do not make them octal, so 000009 gives 000010, and text without digits counts as
    // zero.
    const std::vector<std::pair<std::string, std::string>> next = {
        {"010601", "010602"}, {"999999", "1000000"}, {"abc", "000001"}, {"000009", "000010"}, {"", "000001"},
    };
    for (const auto& [from, to] : next)
        EXPECT_EQ(NewsCheck::NextNewsNumber(from), to) << from;

    // Port 80 is the HTTP default and is left out of the address; other ports are written.
    EXPECT_EQ(NewsCheck::NewsAddress("www.quillon.example", 80, "010601"),
              "http://www.quillon.example/marrownews/010601.nws");
    EXPECT_EQ(NewsCheck::NewsAddress("127.0.0.1", 8080, "010601"),
              "http://127.0.0.1:8080/marrownews/010601.nws");
    // A tampered number stays a file name inside the news folder.
    EXPECT_EQ(NewsCheck::NewsAddress("h", 80, "../../etc?x#y"),
              "http://h/marrownews/%2E%2E%2F%2E%2E%2Fetc%3Fx%23y.nws");
}

// The rule compares local dates, not elapsed hours: 23:59 to 00:01 is due after two minutes, while
// 00:01 to 23:59 of one day is not.
TEST_F(NewsCheckTest, DueOncePerCalendarDay)
{
    struct Case
    {
        const char* name;
        bool enabled;
        int32_t last;
        int32_t now;
        bool due;
    };
    // The year cases guard against comparing months or days alone: 31 December 2023 to 1 January
    // 2024 is due although month and day both fall. A last check in the future is never due here.
    const std::vector<Case> cases = {
        {"never checked", true, 0, quillon::test::romeTime(2024, 6, 10, 12, 0), true},
        {"option off", false, 0, quillon::test::romeTime(2024, 6, 10, 12, 0), false},
        {"earlier the same day", true, quillon::test::romeTime(2024, 6, 10, 0, 1),
         quillon::test::romeTime(2024, 6, 10, 23, 59), false},
        {"just after midnight", true, quillon::test::romeTime(2024, 6, 9, 23, 59),
         quillon::test::romeTime(2024, 6, 10, 0, 1), true},
        {"new month", true, quillon::test::romeTime(2024, 5, 31, 22, 0),
         quillon::test::romeTime(2024, 6, 1, 8, 0), true},
        {"new year, earlier month", true, quillon::test::romeTime(2023, 12, 31, 22, 0),
         quillon::test::romeTime(2024, 1, 1, 8, 0), true},
        {"clock put back", true, quillon::test::romeTime(2024, 6, 11, 9, 0),
         quillon::test::romeTime(2024, 6, 10, 9, 0), false},
        {"clock put back a year, later month", true, quillon::test::romeTime(2025, 1, 5, 9, 0),
         quillon::test::romeTime(2024, 6, 10, 9, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The options and the clock must be set before ComputeNewsDue, which works out the flag
        // that newsDue() returns.
        m_options.checkForNewVersion = c.enabled;
        m_options.lastVersionCheck = c.last;
        m_now = c.now;
        NewsCheck news = check();
        news.ComputeNewsDue();
        EXPECT_EQ(news.newsDue(), c.due);
    }
}

// The timer's rule: nothing is asked while the option is off or the line is down; then one check per run,
// on a thread of its own.
TEST_F(NewsCheckTest, StartsOnItsOwnThreadOnceConnectedAndOnlyOnce)
{
    publish("010601", "Titolo\nTesto\n");
    int connectedAsked = 0;
    bool connected = false;
    // Counts its calls, so the test can see that a check that is not due never asks about the
    // connection.
    auto isConnected = [&] {
        ++connectedAsked;
        return connected;
    };

    m_options.checkForNewVersion = false;
    NewsCheck off = check();
    off.ComputeNewsDue();
    EXPECT_FALSE(off.StartIfDue(isConnected));
    EXPECT_EQ(connectedAsked, 0);

    m_options.checkForNewVersion = true;
    NewsCheck news = check();
    news.ComputeNewsDue();
    EXPECT_FALSE(news.StartIfDue(isConnected));
    EXPECT_TRUE(news.newsDue()); // waits for a connection
    EXPECT_TRUE(m_sim.requests().empty());

    connected = true;
    // Carries the result from the check's thread to this one. The future may be taken after the
    // start, since the promise keeps a value that is set earlier.
    std::promise<NewsCheck::Result> done;
    ASSERT_TRUE(news.StartIfDue(isConnected, [&](const NewsCheck::Result& r) { done.set_value(r); }));
    // The flag falls when the check starts, not when it ends, so a timer tick during the fetch
    // cannot start a second one.
    EXPECT_FALSE(news.newsDue());
    auto future = done.get_future();
    // The time limit turns a check that never reports into a test failure instead of an endless
    // wait.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(future.get().found);
    news.Wait();
    ASSERT_EQ(m_presenter.items().size(), 1u);
    EXPECT_NE(m_presenter.items()[0].thread, std::this_thread::get_id());

    // Still connected and the option still on, yet nothing starts: the single request counted
    // below is the first check's.
    EXPECT_FALSE(news.StartIfDue(isConnected));
    news.Wait();
    EXPECT_EQ(m_sim.requests().size(), 1u);
    EXPECT_EQ(saved(), std::make_pair(std::string("010602"), kNow));
}
