/*
 * Decides once per local day whether to look for a news item, fetches it over HTTP and passes it
 * to the presenter. ComputeNewsDue sets the due flag from the options, and StartIfDue consumes it
 * and runs CheckNews on a thread. CheckNews builds the address from the last news number, fetches
 * and parses the item, and advances the saved state when the server answers 200. The mutex guards
 * the thread handle and keeps a late option change from making a second check due.
 */
#include "gateway/NewsCheck.h"

#include "common/Clock.h"
#include "gateway/HttpEngine.h"
#include "gateway/NewsPresenter.h"
#include "settings/Options.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace quillon {

NewsCheck::NewsCheck(Options& options, HttpEngine& engine, NewsPresenter& presenter, std::string webSiteHost,
                     int webSitePort, Clock clock)
    : m_options(options), m_engine(engine), m_presenter(presenter), m_webSiteHost(std::move(webSiteHost)),
      m_webSitePort(webSitePort), m_clock(clock ? std::move(clock) : Clock(&nowSeconds))
{
}

NewsCheck::~NewsCheck()
{
    // The thread works through this object and the references it holds, so it must end before they
    // go away.
    Wait();
}

int32_t NewsCheck::now() const
{
    return m_clock();
}

bool NewsCheck::IsNewsDue(bool checkForNewVersion, int32_t lastVersionCheck, int32_t now)
{
    if (!checkForNewVersion)
        return false;
    // Zero stands for no check recorded yet, so the first one is due at once.
    if (lastVersionCheck == 0)
        return true;
    const time_t lastTime = lastVersionCheck;
    const time_t nowTime = now;
    std::tm last{};
    std::tm today{};
    if (!localtime_r(&lastTime, &last) || !localtime_r(&nowTime, &today))
        return true;
    // By calendar date: a last check later than today (the clock was put back) is not due.
    int difference;
    // The largest unit that differs decides, and only the sign counts: from 31 December to 1
    // January the year gives +1, although month and day went down.
    if (today.tm_year != last.tm_year)
        difference = today.tm_year - last.tm_year;
    else if (today.tm_mon != last.tm_mon)
        difference = today.tm_mon - last.tm_mon;
    else
        difference = today.tm_mday - last.tm_mday;
    return difference > 0;
}

void NewsCheck::ComputeNewsDue()
{
    m_newsDue = IsNewsDue(m_options.checkForNewVersion, m_options.lastVersionCheck, now());
}

void NewsCheck::FollowOptionChange()
{
    // StartIfDue sets m_started under this same lock, so the flag cannot become due again once a
    // check has begun.
    std::lock_guard lock(m_threadMutex);
    if (!m_started)
        ComputeNewsDue();
}

std::string NewsCheck::NextNewsNumber(const std::string& lastNews)
{
    // Read like atoi: leading digits count, anything else is 0.
    long long value = std::strtoll(lastNews.c_str(), nullptr, 10);
    // Leaves room for the + 1 below, which would otherwise overflow a signed number.
    if (value >= LLONG_MAX)
        value = LLONG_MAX - 1;
    char text[32];
    // "000041" becomes "000042"; the width is a minimum, so "999999" grows to "1000000".
    std::snprintf(text, sizeof text, "%06lld", value + 1);
    return text;
}

std::string NewsCheck::NewsAddress(const std::string& host, int port, const std::string& lastNews)
{
    std::string address = "http://" + host;
    if (port != 80)
        address += ":" + std::to_string(port);
    address += "/marrownews/";
    // The number comes from the options file: anything but a plain name is escaped, so it can only ever
    // name a file in the news folder.
    static const char kHex[] = "0123456789ABCDEF";
    // Dots and slashes are escaped too: "../x" becomes "%2E%2E%2Fx".
    for (const unsigned char c : lastNews) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
            c == '_') {
            address += static_cast<char>(c);
        } else {
            address += '%';
            address += kHex[c >> 4];
            address += kHex[c & 15];
        }
    }
    return address + ".nws";
}

bool NewsCheck::ParseNews(const std::string& file, std::string& title, std::string& text)
{
    title.clear();
    text.clear();
    const std::string data = file.substr(0, kMaxNewsBytes);
    if (data.empty())
        return false;
    bool first = true;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        if (end == std::string::npos)
            end = data.size();
        std::string line = data.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Text for a message box, nothing more: no control characters.
        for (char& c : line)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
                c = ' ';
        if (first)
            title = std::move(line);
        else
            text += line + "\n";
        first = false;
        start = end + 1;
    }
    return true;
}

NewsCheck::Result NewsCheck::CheckNews()
{
    Result result;
    const std::string address = NewsAddress(m_webSiteHost, m_webSitePort, m_options.lastNews);
    if (const std::shared_ptr<const HttpSession> session = m_engine.GetNewsSession()) {
        HttpFetch fetch;
        // True means only that an answer came; a 404 gets here as well and leaves found false.
        if (m_engine.Fetch(*session, address, fetch, kMaxNewsBytes)) {
            result.status = fetch.status;
            result.found = fetch.status == 200;
            if (result.found && ParseNews(fetch.body, result.title, result.text)) {
                m_presenter.ShowNews(result.title, result.text);
                result.shown = true;
            }
        }
    }
    // Given up after a failed fetch too, so the next check opens a session with the access
    // settings of that moment.
    m_engine.CloseNewsSession();

    // Depends on found, not shown: an empty file answered with 200 shows nothing but still moves
    // the number on, so it is not fetched again.
    if (result.found) {
        m_options.lastNews = NextNewsNumber(m_options.lastNews);
        m_options.lastVersionCheck = now();
        m_options.SaveNewsState();
    }
    return result;
}

bool NewsCheck::StartIfDue(const std::function<bool()>& isConnected, Done done)
{
    // The flag comes first, so the connection is not probed when nothing is due.
    if (!m_newsDue || !isConnected || !isConnected())
        return false;
    std::lock_guard lock(m_threadMutex);
    // The exchange takes the flag in one step: of two callers that both passed the test above,
    // only one starts a check.
    if (!m_newsDue.exchange(false))
        return false;
    m_started = true;
    // Assigning to a thread that is still joinable would terminate the program, so a finished one
    // is joined first.
    if (m_thread.joinable())
        m_thread.join();
    m_thread = std::thread([this, done = std::move(done)] {
        const Result result = CheckNews();
        if (done)
            done(result);
    });
    return true;
}

void NewsCheck::Wait()
{
    // The lock is held during the join. Do not call this from the done callback, which runs on the
    // very thread being joined.
    std::lock_guard lock(m_threadMutex);
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace quillon
