/*
 * Puts the six pages into tabs and runs the one in front when the convert button is pressed. The
 * button follows that page's modified flag and is refreshed when a page signals a change and when
 * the tab changes. Bringing a tab to the front sets the flag and a successful conversion clears
 * it. Reading and saving belong to the pages; the window only looks at written() afterwards to
 * word its message.
 */
#include "converter/ConverterWindow.h"

#include "common/MessageBox.h"
#include "common/StringTable.h"
#include "converter/ConverterWindowTexts.h"
#include "converter/CsvConverterPage.h"
#include "converter/NokiaConverterPage.h"
#include "converter/OmniSmsConverterPage.h"
#include "converter/OutlookConverterPage.h"
#include "converter/OutlookExpressConverterPage.h"
#include "converter/VCardConverterPage.h"
#include "widgets/AppIcons.h"
#include "widgets/HelpWindow.h"
#include "widgets/UiText.h"

#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quillon {

namespace T = ConverterWindowTexts;

ConverterWindow::ConverterWindow(QWidget* parent) : QDialog(parent), m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("converterWindow"));
    setProperty(HelpWindow::kPageProperty, QStringLiteral("converter.html"));
    setWindowTitle(ui::text(T::kCaptionWindow));
    setWindowIcon(AppIcons::windowIcon());

    // This order is the tab order, and activate() uses the tab's index in this vector, so the two
    // must stay in step. The pages are made without a parent; addTab() gives them to the tab
    // widget, which then owns them.
    m_pages = {new CsvConverterPage,   new OmniSmsConverterPage,        new OutlookConverterPage,
               new NokiaConverterPage, new OutlookExpressConverterPage, new VCardConverterPage};
    for (ConverterPage* page : m_pages) {
        m_tabs->addTab(page, page->title());
        connect(page, &ConverterPage::modifiedChanged, this, &ConverterWindow::updateConvertButton);
    }

    // Every tab in sight: the window is as wide as the tab bar rather than scrolling it.
    m_tabs->setUsesScrollButtons(false);

    m_convert = new QPushButton(ui::text(T::kConvert), this);
    m_convert->setObjectName(QStringLiteral("convertButton"));
    m_close = new QPushButton(ui::text(T::kClose), this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    // Enter in a field must not start a conversion.
    m_convert->setAutoDefault(false);
    m_close->setAutoDefault(false);
    connect(m_convert, &QPushButton::clicked, this, &ConverterWindow::Convert);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_convert);
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);

    // Connected only now because adding the first tab already changes the current index, and
    // activate() would then use m_convert before it is set. That first change goes unheard, so the
    // page in front is activated by hand.
    connect(m_tabs, &QTabWidget::currentChanged, this, &ConverterWindow::activate);
    activate(m_tabs->currentIndex());
    ui::widenForTitle(this);
    // A minimum width of its own would let the window shrink below what its pages need.
    setMinimumWidth(std::max(minimumWidth(), layout->minimumSize().width()));
    // Room for the longest lines of the Outlook Express steps.
    const QFontMetrics metrics = fontMetrics();
    resize(std::max(width(), metrics.averageCharWidth() * 96), std::max(height(), metrics.height() * 26));
}

ConverterPage* ConverterWindow::currentPage() const
{
    // The unchecked cast relies on the constructor adding only ConverterPage objects as tabs. Null
    // when no tab is current.
    return static_cast<ConverterPage*>(m_tabs->currentWidget());
}

void ConverterWindow::activate(int index)
{
    // QTabWidget reports -1 when it has no current tab.
    if (index >= 0)
        m_pages[index]->Activate();
    // Needed besides the signal: after a conversion the button is off, and moving to a page that
    // is already modified emits nothing, so the button would stay off.
    updateConvertButton();
}

void ConverterWindow::updateConvertButton()
{
    ConverterPage* page = currentPage();
    m_convert->setEnabled(page && page->isModified());
}

void ConverterWindow::Convert()
{
    ConverterPage* page = currentPage();
    // The flag is tested here too because Convert() is public and can be called without the
    // button. When the page returns false its flag stays set, and the user can correct the
    // settings and press again.
    if (!page || !page->isModified() || !page->Convert())
        return;
    page->setModified(false);
    std::string message = StringTable::text(T::kImported);
    if (const std::optional<ConverterPage::Written>& written = page->written()) {
        const std::string path = ui::fromQt(QDir::toNativeSeparators(written->path));
        // The values fill the text in order: 12 contacts give "12" first, then the path.
        message = written->contacts == 1
                      ? StringTable::filled(T::kImportedOne, {path})
                      : StringTable::filled(T::kImportedMany, {std::to_string(written->contacts), path});
    }
    MessageBox::instance().show(message, std::string(), MessageBox::Icon::Information,
                                MessageBox::Buttons::Ok);
}

void ConverterWindow::keyPressEvent(QKeyEvent* event)
{
    // F1 stops here; other keys must reach QDialog, which closes the window on Escape.
    if (event->key() == Qt::Key_F1) {
        HelpWindow::Open(m_helpFolder,
                         HelpWindow::PageFor(this, QString::fromLatin1(HelpWindow::kIndexPage)));
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace quillon
