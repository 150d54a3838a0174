#include "shell/options/ConnectionModeOptionsPage.h"

#include "shell/options/OptionsForm.h"
#include "widgets/UiText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace quillon {

QString ConnectionModeOptionsPage::UseDefaultText()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Usa connessione predefinita di windows");
#else
    return QStringLiteral("Usa connessione predefinita del sistema");
#endif
}

ConnectionModeOptionsPage::ConnectionModeOptionsPage(QWidget* parent)
    : OptionsPage(parent), m_useDefault(newCheckBox(kUseDefaultBox, UseDefaultText())),
      m_direct(newRadio(kDirectRadio, QStringLiteral("Connessione diretta a internet"))),
      m_proxy(newRadio(kProxyRadio, QStringLiteral("Utilizza proxy"))), m_address(new QLineEdit(this)),
      m_port(new QLineEdit(this))
{
#ifndef Q_OS_WIN
    m_useDefault->setToolTip(QStringLiteral(
        "Usa il proxy impostato nel sistema (variabili http_proxy, https_proxy e no_proxy), se c'è"));
#endif
    nameControl(m_address, kProxyAddressField);
    nameControl(m_port, kProxyPortField);
    m_port->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_port));
    m_port->setMaximumWidth(m_port->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    auto* group = new QButtonGroup(this);
    group->addButton(m_direct);
    group->addButton(m_proxy);

    auto* proxyFields = new QFormLayout;
    proxyFields->setContentsMargins(20, 0, 0, 0);
    proxyFields->addRow(QStringLiteral("Indirizzo del proxy"), m_address);
    proxyFields->addRow(QStringLiteral("Porta del proxy"), m_port);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_useDefault);
    layout->addSpacing(8);
    layout->addWidget(m_direct);
    layout->addWidget(m_proxy);
    layout->addLayout(proxyFields);
    layout->addStretch();

    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(m_useDefault), static_cast<QAbstractButton*>(m_direct),
          static_cast<QAbstractButton*>(m_proxy)})
        connect(button, &QAbstractButton::toggled, this, &ConnectionModeOptionsPage::applyRules);
}

void ConnectionModeOptionsPage::applyRules()
{
    const bool own = !m_useDefault->isChecked();
    m_direct->setEnabled(own);
    m_proxy->setEnabled(own);
    m_address->setEnabled(own && m_proxy->isChecked());
    m_port->setEnabled(own && m_proxy->isChecked());
}

void ConnectionModeOptionsPage::Load(const OptionsForm& form)
{
    m_useDefault->setChecked(form.useDefault);
    (form.useProxy > 0 ? m_proxy : m_direct)->setChecked(true);
    m_address->setText(ui::toQt(form.proxyAddress));
    m_port->setText(QString::number(form.proxyPort));
    applyRules();
}

bool ConnectionModeOptionsPage::Validate()
{
    int port = 0;
    return readWholeNumber(m_port, port);
}

void ConnectionModeOptionsPage::Store(OptionsForm& form) const
{
    form.useDefault = m_useDefault->isChecked();
    form.useProxy = m_proxy->isChecked() ? 1 : 0;
    form.proxyAddress = ui::fromQt(m_address->text());
    if (const std::optional<int> port = OptionsForm::WholeNumber(ui::fromQt(m_port->text())))
        form.proxyPort = *port;
}

} // namespace quillon
