#include "shell/options/OptionsDialog.h"

#include "shell/options/ConnectionModeOptionsPage.h"
#include "shell/options/ConnectionOptionsPage.h"
#include "shell/options/DefaultRecipientChoices.h"
#include "shell/options/DefaultsOptionsPage.h"
#include "shell/options/DeliveryOptionsPage.h"
#include "shell/options/GeneralOptionsPage.h"
#include "shell/options/MessageOptionsPage.h"
#include "shell/options/SenderOptionsPage.h"
#include "shell/options/SoundOptionsPage.h"
#include "shell/options/StripOptionsPage.h"
#include "widgets/HelpWindow.h"
#include "widgets/UiText.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quillon {

namespace {

constexpr int kTitleText = 1075;
constexpr int kDeliveryTitleText = 40604;

} // namespace

OptionsDialog::OptionsDialog(const OptionsForm& form, const std::string& programFolder,
                             const PhoneBook& phoneBook, const Contact& defaultRecipient, QWidget* parent)
    : OptionsDialog(form, programFolder, phoneBook, defaultRecipient, nullptr, {}, parent)
{
}

OptionsDialog::OptionsDialog(const OptionsForm& form, const std::string& programFolder,
                             const PhoneBook& phoneBook, const Contact& defaultRecipient,
                             const RouteRegistry& routes, const std::string& dataFolder, QWidget* parent)
    : OptionsDialog(form, programFolder, phoneBook, defaultRecipient, &routes, dataFolder, parent)
{
}

OptionsDialog::OptionsDialog(const OptionsForm& form, const std::string& programFolder,
                             const PhoneBook& phoneBook, const Contact& defaultRecipient,
                             const RouteRegistry* routes, const std::string& dataFolder, QWidget* parent)
    : QDialog(parent), m_form(form), m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("optionsDialog"));
    setProperty(HelpWindow::kPageProperty, QStringLiteral("options.html"));
    setWindowTitle(ui::text(kTitleText));
    m_tabs->setObjectName(QStringLiteral("optionsTabs"));
    // Every page title in sight: the dialog is as wide as its eight tabs.
    m_tabs->setUsesScrollButtons(false);

    const std::pair<OptionsPage*, QString> pages[] = {
        {new SenderOptionsPage, QStringLiteral("Mittente")},
        {new MessageOptionsPage, QStringLiteral("Messaggio")},
        {new GeneralOptionsPage, QStringLiteral("Vari")},
        {new StripOptionsPage, QStringLiteral("DEDEravu")},
        {new DefaultsOptionsPage(programFolder, new DefaultRecipientChoices(phoneBook, defaultRecipient)),
         QStringLiteral("Valori predefiniti")},
        {new ConnectionOptionsPage, QStringLiteral("Connessione")},
        {new ConnectionModeOptionsPage, QStringLiteral("Modalità di connessione")},
        {new SoundOptionsPage, QStringLiteral("Effetti sonori")},
    };
    for (const auto& [page, title] : pages) {
        page->Load(m_form);
        m_tabs->addTab(page, title);
        m_pages.push_back(page);
    }
    if (routes) {
        auto* delivery = new DeliveryOptionsPage(*routes, dataFolder);
        delivery->Load(m_form);
        m_tabs->addTab(delivery, ui::text(kDeliveryTitleText));
        m_pages.push_back(delivery);
    }
    connect(m_tabs, &QTabWidget::currentChanged, this, &OptionsDialog::onPageChanged);
    m_tabs->setMinimumWidth(m_tabs->tabBar()->sizeHint().width() +
                            2 * m_tabs->style()->pixelMetric(QStyle::PM_TabBarBaseOverlap) + 4);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annulla"));
    connect(buttons, &QDialogButtonBox::accepted, this, &OptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &OptionsDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
}

OptionsPage* OptionsDialog::page(int index) const
{
    return index >= 0 && index < static_cast<int>(m_pages.size()) ? m_pages[static_cast<size_t>(index)]
                                                                  : nullptr;
}

void OptionsDialog::SetDialUpMissing(const QString& reason)
{
    static_cast<ConnectionOptionsPage*>(page(kConnectionPage))->SetDialUpMissing(reason);
}

bool OptionsDialog::ApplyRouteSettings()
{
    auto* delivery = static_cast<DeliveryOptionsPage*>(page(kDeliveryPage));
    return !delivery || delivery->ApplyRouteSettings();
}

OptionsForm OptionsDialog::Form() const
{
    OptionsForm form = m_form;
    for (const OptionsPage* page : m_pages)
        page->Store(form);
    return form;
}

void OptionsDialog::onPageChanged(int index)
{
    // The page being left keeps the focus until its whole numbers are whole.
    if (OptionsPage* left = page(m_current); left && index != m_current && !left->Validate()) {
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentIndex(m_current);
        return;
    }
    m_current = index;
}

void OptionsDialog::accept()
{
    if (OptionsPage* shown = page(m_tabs->currentIndex()); shown && !shown->Validate())
        return;
    // A page the user never returned to was checked when it was left.
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (!m_pages[i]->Validate()) {
            m_tabs->setCurrentIndex(static_cast<int>(i));
            return;
        }
    }
    QDialog::accept();
}

} // namespace quillon
