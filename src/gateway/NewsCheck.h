#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace quillon {

class HttpEngine;
class NewsPresenter;
class Options;

// The daily look for the next news item on the program's web site: "/marrownews/<LastNews>.nws". An
// item that is there is shown once and the number moves on; "LastNews" and "LastVersionCheck" change,
// and are saved, only when an item was found.
class NewsCheck
{
public:
    // A news item is a short text: what lies beyond this many bytes is not shown.
    static constexpr size_t kMaxNewsBytes = 16 * 1024;

    struct Result
    {
        bool found = false;
        int status = 0; // HTTP status; 0 after a network error
        bool shown = false;
        std::string title;
        std::string text;
    };

    using Clock = std::function<int32_t()>;
    using Done = std::function<void(const Result&)>;

    // webSitePort 80 leaves the port out of the address.
    NewsCheck(Options& options, HttpEngine& engine, NewsPresenter& presenter, std::string webSiteHost,
              int webSitePort = 80, Clock clock = {});
    // Waits for a check that is still running.
    ~NewsCheck();
    NewsCheck(const NewsCheck&) = delete;
    NewsCheck& operator=(const NewsCheck&) = delete;

    // Due when "CheckForNewVersion" is on and no check succeeded yet on the current local day.
    void ComputeNewsDue();
    // The option was changed during the run: a check that has not started yet follows it (ticked, it
    // becomes due as at start-up; unticked, it no longer is). A run still makes one check at most.
    void FollowOptionChange();
    bool newsDue() const { return m_newsDue; }

    // The timer's rule: when a check is due and isConnected() says so, the check is no longer due and
    // CheckNews starts on a thread of its own; done (optional) gets the result on that thread. True when
    // a check was started. isConnected is not asked when nothing is due.
    bool StartIfDue(const std::function<bool()>& isConnected, Done done = {});
    // Waits for the check started last, if any.
    void Wait();

    // One check, on the calling thread.
    Result CheckNews();

    static bool IsNewsDue(bool checkForNewVersion, int32_t lastVersionCheck, int32_t now);
    // "LastNews" read as a number, plus one, with at least six digits.
    static std::string NextNewsNumber(const std::string& lastNews);
    static std::string NewsAddress(const std::string& host, int port, const std::string& lastNews);
    // Splits a news file into title and text (each following line ends with a line feed). False for an
    // empty file. Only the first kMaxNewsBytes count; control characters become spaces.
    static bool ParseNews(const std::string& file, std::string& title, std::string& text);

private:
    int32_t now() const;

    Options& m_options;
    HttpEngine& m_engine;
    NewsPresenter& m_presenter;
    std::string m_webSiteHost;
    int m_webSitePort;
    Clock m_clock;
    std::atomic<bool> m_newsDue{true};
    std::atomic<bool> m_started{false};

    std::mutex m_threadMutex;
    std::thread m_thread;
};

} // namespace quillon
