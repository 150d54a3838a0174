#pragma once

#include "shell/options/RouteSettingsWidget.h"

#include <string>

class QLabel;

namespace quillon {

class RouteCredentialsWidget;
struct WebServiceDescription;

// A described web service on the page "Invio": what it is (its comment, web site, address and file),
// a warning in red when it sends without encryption, and its login when it needs one.
class WebServiceSettingsWidget : public RouteSettingsWidget
{
    Q_OBJECT
public:
    static constexpr int kAddressText = 40690;
    // The address uses http to another machine.
    static constexpr int kInsecureText = 40691;

    WebServiceSettingsWidget(const WebServiceDescription& service, std::string dataFolder,
                             QWidget* parent = nullptr);

    bool Apply() override;

    QLabel* addressLabel() const { return m_address; }
    QLabel* warningLabel() const { return m_warning; }
    // nullptr when the service needs no login.
    RouteCredentialsWidget* credentials() const { return m_credentials; }

private:
    QLabel* m_address;
    QLabel* m_warning = nullptr;
    RouteCredentialsWidget* m_credentials = nullptr;
};

} // namespace quillon
