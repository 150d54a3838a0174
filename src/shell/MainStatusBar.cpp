/*
 * Lays out seven sunken labels as panes: one that stretches for the provider's text and six of
 * fixed width for numbers. Construction shows the start counters; after that the texts are pushed
 * in from outside. A left press on the first pane reaches the event filter, which calls OpenLink,
 * and the address goes out through an opener shared by the whole process.
 */
#include "shell/MainStatusBar.h"

#include "gateway/GatewayProvider.h"
#include "widgets/UiText.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>

namespace quillon {

namespace {

// The code the desktop gives for "no program can open this".
constexpr unsigned kNoAssociation = 0x1f;

// A function-local static is built at its first use, so an opener can be installed at any time;
// while it is empty, OpenUrl falls back to the desktop.
MainStatusBar::UrlOpener& urlOpener()
{
    static MainStatusBar::UrlOpener opener;
    return opener;
}

} // namespace

MainStatusBar::UrlOpener MainStatusBar::SetUrlOpener(UrlOpener opener)
{
    UrlOpener previous = std::move(urlOpener());
    urlOpener() = std::move(opener);
    return previous;
}

unsigned MainStatusBar::OpenUrl(const QUrl& url)
{
    if (urlOpener())
        return urlOpener()(url);
    return QDesktopServices::openUrl(url) ? 0 : kNoAssociation;
}

MainStatusBar::MainStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("statusBar"));
    // Room for a few digits; the numbers' trailing spaces are cut off by the pane, as they always were.
    const int counterWidth = std::max(30, fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 8);
    for (int i = 0; i < kPaneCount; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("pane%1").arg(i));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        if (i == 0) {
            label->setCursor(Qt::PointingHandCursor);
            // QLabel has no signal for a plain click, so presses are caught in eventFilter.
            label->installEventFilter(this);
            label->setMinimumWidth(30);
            addWidget(label, 1);
        } else {
            label->setFixedWidth(counterWidth);
            // Pane 1 gets text 31401 and pane 6 gets 31406.
            label->setToolTip(ui::text(kFirstCounterTip + i - 1));
            // The pane shows only a number: a screen reader says what it counts.
            label->setAccessibleName(label->toolTip());
            addPermanentWidget(label);
        }
        m_panes[i] = label;
    }
    SetCounters(MainWindowModel::kStartCounters);
}

void MainStatusBar::ShowProviderText(const GatewayProvider& provider)
{
    const QString comment = ui::toQt(provider.comment);
    m_panes[0]->setText(comment);
    m_panes[0]->setToolTip(comment);
    SetLink(provider.link);
}

void MainStatusBar::SetCounters(const SmsCounters& c)
{
    // The order is that of the panes: value 0 goes to pane 1, value 5 to pane 6.
    const int32_t values[] = {c.maxLength,  c.charsLeft, c.smsCount,
                              c.charsTyped, c.cursorPos, c.charsSelected};
    for (int i = 0; i < 6; ++i)
        m_panes[i + 1]->setText(ui::toQt(MainWindowModel::CounterText(values[i])));
}

void MainStatusBar::SetLink(const std::string& address)
{
    m_link = address;
}

void MainStatusBar::OpenLink()
{
    // The completed address is stored back, so Link returns it afterwards and later clicks start
    // from it.
    m_link = MainWindowModel::LinkAddress(m_link);
    OpenUrl(QUrl(ui::toQt(m_link)));
}

bool MainStatusBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_panes[0] && event->type() == QEvent::MouseButtonPress) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            OpenLink();
            return true;
        }
    }
    return QStatusBar::eventFilter(watched, event);
}

} // namespace quillon
