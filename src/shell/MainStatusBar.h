#pragma once

#include "shell/MainWindowModel.h"

#include <QStatusBar>
#include <QString>

#include <array>
#include <functional>

class QLabel;
class QUrl;

namespace quillon {

class GatewayProvider;

// The status bar of the main window: pane 0 shows the provider's comment and opens the link address on
// a left click; panes 1 to 6 show the composer's counters.
class MainStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    static constexpr int kPaneCount = 7;
    // Tooltip texts of panes 1 to 6 (string table).
    static constexpr int kFirstCounterTip = 31401;

    // How an address is opened: 0 on success, otherwise an error code. Tests install their own.
    using UrlOpener = std::function<unsigned(const QUrl&)>;
    // Returns the previous opener; an empty one restores the desktop's.
    static UrlOpener SetUrlOpener(UrlOpener opener);
    // Opens an address with the opener in force.
    static unsigned OpenUrl(const QUrl& url);

    explicit MainStatusBar(QWidget* parent = nullptr);

    // The provider's comment in pane 0 and its tooltip; its link becomes the link address.
    void ShowProviderText(const GatewayProvider& provider);
    void SetCounters(const SmsCounters& counters);
    // Windows-1252.
    void SetLink(const std::string& address);
    const std::string& Link() const { return m_link; }

    QLabel* pane(int index) const { return m_panes[index]; }
    // A left click in pane 0: opens the link ("http://" is put in front when missing, and kept).
    void OpenLink();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QLabel*, kPaneCount> m_panes{};
    std::string m_link;
};

} // namespace quillon
