#pragma once

#include "shell/options/OptionsPage.h"

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QThread;

namespace quillon {

class DeliveryRoute;
class RouteRegistry;
class RouteSettingsWidget;

// "Invio": the ways a message can leave, the one new messages take (the option "provider"), each
// route's own settings, and "Prova", which checks the route shown without sending a message.
class DeliveryOptionsPage : public OptionsPage
{
    Q_OBJECT
public:
    static constexpr int kRouteBox = 40605;
    static constexpr int kCheckButton = 40606;
    // %s passwd.ini.
    static constexpr int kLoginSaveFailedText = 40613;

    DeliveryOptionsPage(const RouteRegistry& routes, std::string dataFolder, QWidget* parent = nullptr);
    // Waits for a check still running: it uses the route.
    ~DeliveryOptionsPage() override;

    void Load(const OptionsForm& form) override;
    void Store(OptionsForm& form) const override;
    // OK: each route's settings write what changed. False when one could not be written.
    bool ApplyRouteSettings();

    QComboBox* routeBox() const { return m_routeBox; }
    RouteSettingsWidget* settingsOf(int index) const;
    QLabel* checkResult() const { return m_result; }
    bool CheckRunning() const;

private:
    void startCheck();

    std::vector<DeliveryRoute*> m_routes;
    std::vector<RouteSettingsWidget*> m_settings;
    QComboBox* m_routeBox;
    QStackedWidget* m_stack;
    QPushButton* m_check = nullptr;
    QLabel* m_result = nullptr;
    QThread* m_thread = nullptr;
};

} // namespace quillon
