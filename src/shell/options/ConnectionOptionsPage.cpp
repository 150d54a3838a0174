#include "shell/options/ConnectionOptionsPage.h"

#include "shell/options/OptionsForm.h"
#include "widgets/UiText.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quillon {

ConnectionOptionsPage::ConnectionOptionsPage(QWidget* parent)
    : OptionsPage(parent), m_useTimer(newCheckBox(kUseTimerBox, QStringLiteral("Spedisci secondo orario"))),
      m_sendJustConnected(newCheckBox(
          kSendJustConnectedBox, QStringLiteral("Invia subito i messaggi in attesa solo se già connesso"))),
      m_noBeep(newCheckBox(kNoBeepBox, QStringLiteral("Non visualizzare finestre di errore"))),
      m_autoDisconnect(newCheckBox(kAutoDisconnectBox, QStringLiteral("Disconnetti automaticamente"))),
      m_timeout(new QLineEdit(this)),
      m_debug(newCheckBox(kDebugBox, QStringLiteral("Modalità Debug (non consigliata)"))),
      m_detailedDebug(newCheckBox(kDetailedDebugBox,
                                  QStringLiteral("Modalità Debug  dettagliata (ancora meno consigliata)")))
{
    nameControl(m_timeout, kTimeoutField);
    auto* timeoutLabel = m_timeoutLabel =
        new QLabel(QStringLiteral("Tempo massimo tra i messaggi senza disconnettersi (in sec)"), this);
    timeoutLabel->setBuddy(m_timeout);
    timeoutLabel->setWordWrap(true);
    m_timeout->setMaximumWidth(m_timeout->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 12);
    auto* timeoutRow = new QHBoxLayout;
    timeoutRow->addSpacing(20);
    timeoutRow->addWidget(timeoutLabel, 1);
    timeoutRow->addWidget(m_timeout);

    auto* detailedRow = new QHBoxLayout;
    detailedRow->addSpacing(20);
    detailedRow->addWidget(m_detailedDebug);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_useTimer);
    layout->addWidget(m_sendJustConnected);
    layout->addWidget(m_noBeep);
    layout->addWidget(m_autoDisconnect);
    layout->addLayout(timeoutRow);
    layout->addSpacing(8);
    layout->addWidget(m_debug);
    layout->addLayout(detailedRow);
    layout->addStretch();

    for (QCheckBox* box : {m_sendJustConnected, m_autoDisconnect, m_debug})
        connect(box, &QCheckBox::toggled, this, &ConnectionOptionsPage::applyRules);
    connect(m_debug, &QCheckBox::toggled, this, [this](bool checked) {
        if (!checked)
            m_detailedDebug->setChecked(false);
    });
}

void ConnectionOptionsPage::applyRules()
{
    m_useTimer->setEnabled(!m_sendJustConnected->isChecked());
    m_timeout->setEnabled(m_autoDisconnect->isChecked());
    m_timeoutLabel->setEnabled(m_timeout->isEnabled());
    m_detailedDebug->setEnabled(m_debug->isChecked());
}

void ConnectionOptionsPage::SetDialUpMissing(const QString& reason)
{
    m_autoDisconnect->setChecked(false);
    m_autoDisconnect->setEnabled(false);
    m_autoDisconnect->setToolTip(reason);
    applyRules();
}

void ConnectionOptionsPage::Load(const OptionsForm& form)
{
    m_useTimer->setChecked(form.useTimer);
    m_sendJustConnected->setChecked(form.sendJustConnected);
    m_noBeep->setChecked(form.noBeep);
    m_autoDisconnect->setChecked(form.autoDisconnect);
    m_timeout->setText(QString::number(form.timeout));
    m_debug->setChecked(form.debugLevel != 0);
    m_detailedDebug->setChecked(form.debugLevel == 2);
    applyRules();
}

bool ConnectionOptionsPage::Validate()
{
    int timeout = 0;
    return readWholeNumber(m_timeout, timeout);
}

void ConnectionOptionsPage::Store(OptionsForm& form) const
{
    form.useTimer = m_useTimer->isChecked();
    form.sendJustConnected = m_sendJustConnected->isChecked();
    form.noBeep = m_noBeep->isChecked();
    form.autoDisconnect = m_autoDisconnect->isChecked();
    if (const std::optional<int> timeout = OptionsForm::WholeNumber(ui::fromQt(m_timeout->text())))
        form.timeout = *timeout;
    form.debugLevel = OptionsForm::DebugLevelOf(m_debug->isChecked(), m_detailedDebug->isChecked());
}

} // namespace quillon
