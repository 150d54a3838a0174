#include "shell/options/ModemSettingsWidget.h"

#include "widgets/UiText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace quillon {

namespace {

constexpr int kDaysSuffix = 40767;
constexpr int kSecondsSuffix = 40768;

QLabel* labelFor(QWidget* control, int textId, QWidget* parent)
{
    auto* label = new QLabel(ui::text(textId), parent);
    label->setBuddy(control);
    return label;
}

QSpinBox* spin(int low, int high, int suffixId, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setRange(low, high);
    box->setSuffix(ui::text(suffixId));
    return box;
}

} // namespace

ModemSettingsWidget::ModemSettingsWidget(std::string routeName, std::string optionsFile,
                                         std::vector<std::string> devices, QWidget* parent)
    : RouteSettingsWidget(parent, false), m_routeName(std::move(routeName)),
      m_optionsFile(std::move(optionsFile)), m_stored(ModemSettings::Load(m_optionsFile, m_routeName)),
      m_device(new QComboBox(this)), m_speed(new QComboBox(this)),
      m_validity(spin(1, ModemSettings::kLongestValidityDays, kDaysSuffix, this)),
      m_reports(new QCheckBox(ui::text(kReportsBox), this)), m_serviceCentre(new QLineEdit(this)),
      m_registration(spin(1, 600, kSecondsSuffix, this)), m_timeout(spin(5, 600, kSecondsSuffix, this))
{
    m_device->setEditable(true);
    for (const std::string& device : devices)
        m_device->addItem(ui::toQt(device));
    if (!m_stored.device.empty() && m_device->findText(ui::toQt(m_stored.device)) < 0)
        m_device->addItem(ui::toQt(m_stored.device));
    // Nothing is chosen for the user: the list offers, the user picks.
    m_device->setCurrentText(ui::toQt(m_stored.device));
    for (const int speed : {9600, 19200, 38400, 57600, 115200})
        m_speed->addItem(QString::number(speed), speed);
    m_speed->setCurrentIndex(m_speed->findData(m_stored.baud));
    m_validity->setValue(m_stored.validityDays);
    m_reports->setChecked(m_stored.deliveryReports);
    m_serviceCentre->setText(ui::toQt(m_stored.serviceCentre));
    m_serviceCentre->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\+?[0-9]{0,20}")), m_serviceCentre));
    m_registration->setValue(m_stored.registrationWaitSeconds);
    m_timeout->setValue(m_stored.sendTimeoutSeconds);

    m_device->setObjectName(ui::controlName(kDeviceBox));
    m_speed->setObjectName(ui::controlName(kSpeedBox));
    m_validity->setObjectName(ui::controlName(kValidityBox));
    m_reports->setObjectName(ui::controlName(kReportsBox));
    m_serviceCentre->setObjectName(ui::controlName(kServiceCentreField));
    m_registration->setObjectName(ui::controlName(kRegistrationBox));
    m_timeout->setObjectName(ui::controlName(kTimeoutBox));

    auto* form = new QFormLayout;
    form->addRow(labelFor(m_device, kDeviceBox, this), m_device);
    form->addRow(labelFor(m_speed, kSpeedBox, this), m_speed);
    form->addRow(labelFor(m_validity, kValidityBox, this), m_validity);
    form->addRow(labelFor(m_serviceCentre, kServiceCentreField, this), m_serviceCentre);
    form->addRow(labelFor(m_registration, kRegistrationBox, this), m_registration);
    form->addRow(labelFor(m_timeout, kTimeoutBox, this), m_timeout);
    form->addRow(m_reports);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(form);
    layout->addStretch();
}

ModemSettings ModemSettingsWidget::Settings() const
{
    ModemSettings s;
    s.device = ui::fromQt(m_device->currentText().trimmed());
    s.baud = m_speed->currentData().toInt();
    s.validityDays = m_validity->value();
    s.deliveryReports = m_reports->isChecked();
    s.serviceCentre = ui::fromQt(m_serviceCentre->text().trimmed());
    s.registrationWaitSeconds = m_registration->value();
    s.sendTimeoutSeconds = m_timeout->value();
    return s;
}

bool ModemSettingsWidget::Apply()
{
    const ModemSettings now = Settings();
    if (now == m_stored)
        return true;
    if (!now.Save(m_optionsFile, m_routeName))
        return false;
    m_stored = now;
    return true;
}

} // namespace quillon
