#include "shell/options/DeliveryOptionsPage.h"

#include "delivery/RouteRegistry.h"
#include "delivery/kdeconnect/KdeConnectRoute.h"
#include "delivery/mm/ModemManagerClient.h"
#include "delivery/mm/ModemManagerRoute.h"
#include "delivery/mm/ModemManagerSettings.h"
#include "delivery/modem/ModemRoute.h"
#include "delivery/web/WebServiceRoute.h"
#include "platform/SerialPortList.h"
#include "shell/options/ModemSettingsWidget.h"
#include "shell/options/OptionsForm.h"
#include "shell/options/PhoneRouteSettingsWidget.h"
#include "shell/options/RouteCredentialsWidget.h"
#include "shell/options/WebServiceSettingsWidget.h"
#include "widgets/UiText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

namespace quillon {

namespace {

constexpr int kReadyText = 40607;
constexpr int kCheckingText = 40608;

constexpr int kModemChoiceText = 40830;
constexpr int kPhoneChoiceText = 40834;

RouteSettingsWidget* phoneSettings(const KdeConnectRoute& route)
{
    std::vector<PhoneRouteSettingsWidget::Choice> choices;
    for (const KdeConnectRoute::Phone& phone : route.Phones())
        choices.emplace_back(phone.id, phone.name);
    const KdeConnectSettings stored = route.Settings();
    PhoneRouteSettingsWidget::Values values;
    values.id = stored.deviceId;
    values.label = stored.deviceName;
    return new PhoneRouteSettingsWidget(kPhoneChoiceText, std::move(choices), values, false,
                                        [&route](const PhoneRouteSettingsWidget::Values& v) {
                                            KdeConnectSettings s;
                                            s.deviceId = v.id;
                                            s.deviceName = v.label;
                                            return route.SaveSettings(s);
                                        });
}

RouteSettingsWidget* modemManagerSettings(const std::string& optionsFile)
{
    std::vector<PhoneRouteSettingsWidget::Choice> choices;
    std::vector<ModemManagerClient::Modem> modems;
    const ModemManagerClient client(QDBusConnection::systemBus(), 2000);
    if (client.ServicePresent())
        client.Modems(modems);
    for (const ModemManagerClient::Modem& m : modems)
        choices.emplace_back(m.equipmentIdentifier,
                             m.manufacturer + " " + m.model + " (" + m.equipmentIdentifier + ")");
    const ModemManagerSettings stored = ModemManagerSettings::Load(optionsFile, ModemManagerRoute::kName);
    PhoneRouteSettingsWidget::Values values;
    values.id = stored.modem;
    values.validityDays = stored.validityDays;
    values.deliveryReports = stored.deliveryReports;
    return new PhoneRouteSettingsWidget(kModemChoiceText, std::move(choices), values, true,
                                        [optionsFile, stored](const PhoneRouteSettingsWidget::Values& v) {
                                            ModemManagerSettings s = stored;
                                            s.modem = v.id;
                                            s.validityDays = v.validityDays;
                                            s.deliveryReports = v.deliveryReports;
                                            return s.Save(optionsFile, ModemManagerRoute::kName);
                                        });
}

RouteSettingsWidget* settingsFor(const DeliveryRoute& route, const std::string& dataFolder)
{
    if (const auto* service = dynamic_cast<const WebServiceRoute*>(&route))
        return new WebServiceSettingsWidget(service->Service(), dataFolder);
    if (const auto* phone = dynamic_cast<const KdeConnectRoute*>(&route))
        return phoneSettings(*phone);
    if (dynamic_cast<const ModemManagerRoute*>(&route))
        return modemManagerSettings(dataFolder + "/options.ini");
    if (dynamic_cast<const ModemRoute*>(&route))
        return new ModemSettingsWidget(route.Name(), dataFolder + "/options.ini", SerialPortList::Present());
    if (route.Capabilities().needsLogin)
        return new RouteCredentialsWidget(route.Name(), dataFolder);
    return new RouteSettingsWidget;
}

} // namespace

DeliveryOptionsPage::DeliveryOptionsPage(const RouteRegistry& routes, std::string dataFolder, QWidget* parent)
    : OptionsPage(parent), m_routes(routes.Routes()), m_routeBox(new QComboBox(this)),
      m_stack(new QStackedWidget(this))
{
    nameControl(m_routeBox, kRouteBox);
    for (DeliveryRoute* route : m_routes) {
        m_routeBox->addItem(ui::toQt(route->Name()));
        RouteSettingsWidget* settings = settingsFor(*route, dataFolder);
        m_stack->addWidget(settings);
        m_settings.push_back(settings);
    }
    // Made after the routes' settings, so that the keyboard reaches them in the order they stand.
    m_check = new QPushButton(ui::text(kCheckButton), this);
    m_result = new QLabel(this);
    nameControl(m_check, kCheckButton);
    m_result->setObjectName(QStringLiteral("checkResult"));
    m_result->setWordWrap(true);
    auto* label = new QLabel(ui::text(kRouteBox), this);
    label->setBuddy(m_routeBox);

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(m_routeBox, 1);
    auto* check = new QHBoxLayout;
    check->addWidget(m_check);
    check->addWidget(m_result, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_stack);
    layout->addLayout(check);
    layout->addStretch();

    connect(m_routeBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_stack->setCurrentIndex(index);
        if (!CheckRunning())
            m_result->clear();
    });
    connect(m_check, &QPushButton::clicked, this, &DeliveryOptionsPage::startCheck);
}

DeliveryOptionsPage::~DeliveryOptionsPage()
{
    if (m_thread)
        m_thread->wait();
}

void DeliveryOptionsPage::Load(const OptionsForm& form)
{
    const int found = m_routeBox->findText(ui::toQt(form.provider), Qt::MatchFixedString);
    // A route no longer there: the default one shows, and is stored only if the user picks it.
    m_routeBox->setCurrentIndex(found >= 0 ? found : 0);
}

void DeliveryOptionsPage::Store(OptionsForm& form) const
{
    const int index = m_routeBox->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_routes.size()))
        return;
    const std::string name = m_routes[static_cast<size_t>(index)]->Name();
    // Shown as the default because the stored name is gone: the stored name stays unless changed.
    if (m_routeBox->findText(ui::toQt(form.provider), Qt::MatchFixedString) >= 0 || index != 0)
        form.provider = name;
}

bool DeliveryOptionsPage::ApplyRouteSettings()
{
    bool ok = true;
    for (RouteSettingsWidget* settings : m_settings)
        ok = settings->Apply() && ok;
    return ok;
}

RouteSettingsWidget* DeliveryOptionsPage::settingsOf(int index) const
{
    return index >= 0 && index < static_cast<int>(m_settings.size()) ? m_settings[static_cast<size_t>(index)]
                                                                     : nullptr;
}

bool DeliveryOptionsPage::CheckRunning() const
{
    return m_thread != nullptr;
}

void DeliveryOptionsPage::startCheck()
{
    const int index = m_routeBox->currentIndex();
    if (CheckRunning() || index < 0 || index >= static_cast<int>(m_routes.size()))
        return;
    DeliveryRoute* route = m_routes[static_cast<size_t>(index)];
    m_check->setEnabled(false);
    m_result->setText(ui::text(kCheckingText));
    auto outcome = std::make_shared<std::string>();
    // A name lookup and a connection may take seconds: the dialog stays responsive meanwhile.
    auto details = std::make_shared<std::string>();
    m_thread = QThread::create([route, outcome, details] {
        *outcome = route->Check();
        *details = route->CheckDetails();
    });
    connect(m_thread, &QThread::finished, this, [this, outcome, details] {
        m_thread->deleteLater();
        m_thread = nullptr;
        m_check->setEnabled(true);
        QString text = outcome->empty() ? ui::text(kReadyText) : ui::toQt(*outcome);
        if (outcome->empty() && !details->empty())
            text += QStringLiteral("\n") + ui::toQt(*details);
        m_result->setText(text);
    });
    m_thread->start();
}

} // namespace quillon
