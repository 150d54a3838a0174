#pragma once

#include <QDialog>

class QPushButton;
class QTextBrowser;

namespace quillon {

// The program's own help: HTML pages of a help folder in a browser window with back, forward and the
// index, rather than handed to a web browser the desktop may not have. One window serves every F1.
class HelpWindow : public QDialog
{
    Q_OBJECT
public:
    // A window names its help page in this property; its dialogs and controls inherit it.
    static constexpr const char* kPageProperty = "helpPage";
    static constexpr const char* kIndexPage = "index.html";
    static constexpr int kTitleText = 38000;
    static constexpr int kBackText = 38001;
    static constexpr int kForwardText = 38002;
    static constexpr int kIndexText = 38003;
    static constexpr int kMissingPageText = 38004;

    // The page a widget asks for: its own property or its nearest parent's; the fallback otherwise.
    static QString PageFor(const QWidget* widget, const QString& fallback);
    // Opens the help window at a page of the folder, or brings it forward there. When the page is not
    // there the user is told which file is missing and false comes back.
    static bool Open(const QString& folder, const QString& page);
    // The open help window, if any.
    static HelpWindow* Current();
    // The window's title over a page with this title.
    static QString TitleFor(const QString& pageTitle);

    QTextBrowser* browser() const { return m_browser; }
    QPushButton* backButton() const { return m_back; }
    QPushButton* forwardButton() const { return m_forward; }
    QPushButton* indexButton() const { return m_index; }

private:
    HelpWindow(const QString& folder, QWidget* owner);
    void show(const QString& page);

    QString m_folder;
    QTextBrowser* m_browser;
    QPushButton* m_back;
    QPushButton* m_forward;
    QPushButton* m_index;
};

} // namespace quillon
