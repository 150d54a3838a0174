/*
 * Shows help pages in one window that is reused while it stays open. Open checks that the page
 * exists, picks the owner that lets the window take input, and reuses or rebuilds the window
 * before showing the page in it. Links, the history buttons and the index button then work inside
 * the browser, whose source changes keep the title current. PageFor supplies the page name by
 * walking up from a widget through its parents.
 */
#include "widgets/HelpWindow.h"

#include "common/MessageBox.h"
#include "common/StringTable.h"
#include "widgets/UiText.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace quillon {

namespace {

// Becomes null by itself when the window is destroyed, whether by its own closing or along with
// its owner, so a closed window is never reused.
QPointer<HelpWindow> g_current;

} // namespace

QString HelpWindow::PageFor(const QWidget* widget, const QString& fallback)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant page = w->property(kPageProperty);
        // An empty property counts as not set, and the search goes on with the parent.
        if (page.isValid() && !page.toString().isEmpty())
            return page.toString();
    }
    return fallback;
}

HelpWindow* HelpWindow::Current()
{
    return g_current.data();
}

bool HelpWindow::Open(const QString& folder, const QString& page)
{
    const QString path = QDir(folder).filePath(page);
    // A path that names a folder fails here as well, not just one that does not exist.
    if (!QFileInfo(path).isFile()) {
        MessageBox::ask(StringTable::filled(kMissingPageText, {ui::fromQt(QDir::toNativeSeparators(path))}),
                        kTitleAttenzione, MessageBox::Icon::Warning, MessageBox::Buttons::Ok);
        return false;
    }
    // While a modal dialog runs, only its own windows take input: the help then belongs to it (and
    // closes with it).
    QWidget* owner = QApplication::activeModalWidget();
    // The help must not become its own owner: the parent comparison below would then fail, delete
    // the window and hand the deleted object to the new one as its parent.
    if (owner && owner == g_current.data())
        owner = g_current->parentWidget();
    // Folder and owner are fixed when the window is built, so a change in either needs a new one.
    // With both the same the window is kept, and so is its back and forward history.
    if (!g_current || g_current->m_folder != folder || g_current->parentWidget() != owner) {
        delete g_current.data();
        g_current = new HelpWindow(folder, owner);
    }
    g_current->show(page);
    return true;
}

QString HelpWindow::TitleFor(const QString& pageTitle)
{
    const QString help = ui::text(kTitleText);
    // The index is titled as the help itself: its name once is enough.
    if (pageTitle.isEmpty() || pageTitle == help)
        return help;
    return help + QStringLiteral(" - ") + pageTitle;
}

HelpWindow::HelpWindow(const QString& folder, QWidget* owner)
    : QDialog(owner), m_folder(folder), m_browser(new QTextBrowser(this)),
      m_back(new QPushButton(ui::text(kBackText), this)),
      m_forward(new QPushButton(ui::text(kForwardText), this)),
      m_index(new QPushButton(ui::text(kIndexText), this))
{
    setObjectName(QStringLiteral("helpWindow"));
    // Closing destroys the window, which empties g_current; the next Open builds a fresh one.
    setAttribute(Qt::WA_DeleteOnClose);
    // A window of its own beside the program, with the usual title-bar buttons.
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(ui::text(kTitleText));
    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    m_browser->setSearchPaths({folder});
    // Addresses outside the help go to the desktop's browser.
    m_browser->setOpenExternalLinks(true);
    // There is no history yet; from here on the browser's availability signals switch both
    // buttons.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    connect(m_back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_index, &QPushButton::clicked, this, [this] { show(QString::fromLatin1(kIndexPage)); });
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this,
            [this] { setWindowTitle(TitleFor(m_browser->documentTitle())); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_back);
    buttons->addWidget(m_forward);
    buttons->addWidget(m_index);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser);

    // A comfortable reading size, never larger than the screen.
    QSize size(fontMetrics().averageCharWidth() * 90, fontMetrics().height() * 36);
    // Width and height are limited separately: an available area of 1280 by 720 allows at most
    // 1152 by 648.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}

void HelpWindow::show(const QString& page)
{
    m_browser->setSource(QUrl::fromLocalFile(QDir(m_folder).filePath(page)));
    // The class's own show hides the inherited one, hence the qualified call. For a window already
    // visible it changes nothing, so the two calls after it bring the window forward.
    QDialog::show();
    raise();
    activateWindow();
}

} // namespace quillon
