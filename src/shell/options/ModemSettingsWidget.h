#pragma once

#include "delivery/modem/ModemSettings.h"
#include "shell/options/RouteSettingsWidget.h"

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace quillon {

// The settings of the route "Modem GSM" on the page "Invio": the device (from the list the phone import
// searches, or typed), its speed, how long the network keeps a message, delivery reports, the service
// centre and the waits. Written to options.ini on OK when they changed.
class ModemSettingsWidget : public RouteSettingsWidget
{
    Q_OBJECT
public:
    static constexpr int kDeviceBox = 40760;
    static constexpr int kSpeedBox = 40761;
    static constexpr int kValidityBox = 40762;
    static constexpr int kReportsBox = 40763;
    static constexpr int kServiceCentreField = 40764;
    static constexpr int kRegistrationBox = 40765;
    static constexpr int kTimeoutBox = 40766;

    // devices: the ones offered in the list.
    ModemSettingsWidget(std::string routeName, std::string optionsFile, std::vector<std::string> devices,
                        QWidget* parent = nullptr);

    bool Apply() override;
    // What the controls hold now.
    ModemSettings Settings() const;

    QComboBox* deviceBox() const { return m_device; }

private:
    std::string m_routeName;
    std::string m_optionsFile;
    ModemSettings m_stored;
    QComboBox* m_device;
    QComboBox* m_speed;
    QSpinBox* m_validity;
    QCheckBox* m_reports;
    QLineEdit* m_serviceCentre;
    QSpinBox* m_registration;
    QSpinBox* m_timeout;
};

} // namespace quillon
