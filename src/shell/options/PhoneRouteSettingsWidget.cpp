#include "shell/options/PhoneRouteSettingsWidget.h"

#include "widgets/UiText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace quillon {

namespace {

constexpr int kFirstText = 40833;
constexpr int kDaysSuffix = 40767;

} // namespace

PhoneRouteSettingsWidget::PhoneRouteSettingsWidget(int labelId, std::vector<Choice> choices, Values stored,
                                                   bool withNetworkOptions,
                                                   std::function<bool(const Values&)> save, QWidget* parent)
    : RouteSettingsWidget(parent, false), m_stored(std::move(stored)), m_save(std::move(save)),
      m_choice(new QComboBox(this))
{
    m_choice->setObjectName(ui::controlName(kChoiceBox));
    m_choice->addItem(ui::text(kFirstText), QString());
    bool storedListed = m_stored.id.empty();
    for (const auto& [id, label] : choices) {
        m_choice->addItem(ui::toQt(label), ui::toQt(id));
        storedListed = storedListed || id == m_stored.id;
    }
    if (!storedListed)
        m_choice->addItem(ui::toQt(m_stored.label.empty() ? m_stored.id : m_stored.label),
                          ui::toQt(m_stored.id));
    m_choice->setCurrentIndex(std::max(0, m_choice->findData(ui::toQt(m_stored.id))));

    auto* form = new QFormLayout;
    auto* label = new QLabel(ui::text(labelId), this);
    label->setBuddy(m_choice);
    form->addRow(label, m_choice);
    if (withNetworkOptions) {
        m_validity = new QSpinBox(this);
        m_validity->setObjectName(ui::controlName(kValidityBox));
        m_validity->setRange(1, 30);
        m_validity->setSuffix(ui::text(kDaysSuffix));
        m_validity->setValue(m_stored.validityDays);
        auto* validityLabel = new QLabel(ui::text(kValidityBox), this);
        validityLabel->setBuddy(m_validity);
        form->addRow(validityLabel, m_validity);
        m_reports = new QCheckBox(ui::text(kReportsBox), this);
        m_reports->setObjectName(ui::controlName(kReportsBox));
        m_reports->setChecked(m_stored.deliveryReports);
        form->addRow(m_reports);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(form);
    layout->addStretch();
}

PhoneRouteSettingsWidget::Values PhoneRouteSettingsWidget::Current() const
{
    Values v = m_stored;
    v.id = ui::fromQt(m_choice->currentData().toString());
    v.label = v.id.empty() ? std::string() : ui::fromQt(m_choice->currentText());
    if (m_validity)
        v.validityDays = m_validity->value();
    if (m_reports)
        v.deliveryReports = m_reports->isChecked();
    return v;
}

bool PhoneRouteSettingsWidget::Apply()
{
    const Values now = Current();
    if (now == m_stored)
        return true;
    if (!m_save(now))
        return false;
    m_stored = now;
    return true;
}

} // namespace quillon
