#include "shell/PeriodicCheck.h"

#include "gateway/NewsCheck.h"
#include "queue/ConnectionControl.h"
#include "settings/Options.h"
#include "shell/MainWindowModel.h"

namespace quillon {

PeriodicCheck::PeriodicCheck(Setup setup)
    : m_options(setup.options), m_connection(setup.connection), m_startSending(std::move(setup.startSending)),
      m_news(std::make_unique<NewsCheck>(setup.options, setup.newsEngine, setup.newsPresenter,
                                         std::move(setup.webSiteHost), setup.webSitePort))
{
    m_news->ComputeNewsDue();
    QObject::connect(&m_timer, &QTimer::timeout, &m_context, [this] { Tick(); });
}

PeriodicCheck::~PeriodicCheck()
{
    Stop();
    // A check still running posts its end to m_context, which drops it unseen as it goes.
    m_news.reset();
}

void PeriodicCheck::Start()
{
    m_stopped = false;
    m_timer.start(MainWindowModel::kCheckTimerMs);
}

void PeriodicCheck::Stop()
{
    m_timer.stop();
    m_stopped = true;
    if (m_probe.joinable())
        m_probe.join();
}

void PeriodicCheck::Tick()
{
    if (m_probing)
        return;
    const bool newsDue = m_news->newsDue();
    if (!MainWindowModel::TickNeedsConnection(newsDue, m_options.sendJustConnected) || !m_connection) {
        decide(!m_connection);
        return;
    }
    m_probing = true;
    if (m_probe.joinable())
        m_probe.join();
    m_probe = std::thread([this, connection = m_connection] {
        const bool connected = connection->IsConnected();
        QMetaObject::invokeMethod(
            &m_context,
            [this, connected] {
                m_probing = false;
                // The window is going: nothing it owns may start now.
                if (!m_stopped)
                    decide(connected);
            },
            Qt::QueuedConnection);
    });
}

void PeriodicCheck::decide(bool connected)
{
    const auto decision = MainWindowModel::DecideTick(m_news->newsDue(), m_options.sendJustConnected,
                                                      m_options.useTimer, connected);
    bool newsStarted = false;
    if (decision.startNews) {
        newsStarted = m_news->StartIfDue([] { return true; },
                                         [this](const NewsCheck::Result&) {
                                             QMetaObject::invokeMethod(
                                                 &m_context, [this] { finishTick(); }, Qt::QueuedConnection);
                                         });
    }
    if (decision.startSending && m_startSending)
        m_startSending(decision.knownOnline);
    if (!newsStarted)
        finishTick();
}

void PeriodicCheck::finishTick()
{
    ++m_ticksFinished;
}

void PeriodicCheck::FollowOptionChange()
{
    m_news->FollowOptionChange();
}

} // namespace quillon
