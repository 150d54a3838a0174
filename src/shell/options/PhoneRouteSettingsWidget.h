#pragma once

#include "shell/options/RouteSettingsWidget.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace quillon {

// The settings of a route that sends through a phone or modem another service manages (ModemManager,
// KDE Connect): which one, chosen from those the service lists now (the one stored stays offered while
// it is away), and, where the route has them, validity and delivery reports.
class PhoneRouteSettingsWidget : public RouteSettingsWidget
{
    Q_OBJECT
public:
    static constexpr int kChoiceBox = 40830;
    static constexpr int kValidityBox = 40831;
    static constexpr int kReportsBox = 40832;

    // One device: its id and the text the list shows.
    using Choice = std::pair<std::string, std::string>;
    struct Values
    {
        std::string id; // empty: the first the service lists
        std::string label;
        int validityDays = 4;
        bool deliveryReports = false;
        bool operator==(const Values&) const = default;
    };

    // labelId: the text before the list; withNetworkOptions: validity and reports shown; save writes
    // them (false when the file could not be written).
    PhoneRouteSettingsWidget(int labelId, std::vector<Choice> choices, Values stored, bool withNetworkOptions,
                             std::function<bool(const Values&)> save, QWidget* parent = nullptr);

    bool Apply() override;
    Values Current() const;
    QComboBox* choiceBox() const { return m_choice; }

private:
    Values m_stored;
    std::function<bool(const Values&)> m_save;
    QComboBox* m_choice;
    QSpinBox* m_validity = nullptr;
    QCheckBox* m_reports = nullptr;
};

} // namespace quillon
