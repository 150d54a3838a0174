#pragma once

#include "shell/options/OptionsPage.h"

namespace quillon {

// "Modalità di connessione": the system's settings, a direct connection or a proxy.
class ConnectionModeOptionsPage : public OptionsPage
{
    Q_OBJECT
public:
    static constexpr int kUseDefaultBox = 1116;
    static constexpr int kDirectRadio = 1147;
    static constexpr int kProxyRadio = 1148;
    static constexpr int kProxyAddressField = 1150;
    static constexpr int kProxyPortField = 1154;

    explicit ConnectionModeOptionsPage(QWidget* parent = nullptr);

    void Load(const OptionsForm& form) override;
    void Store(OptionsForm& form) const override;
    bool Validate() override;

    // The first box's text names the system the program runs on.
    static QString UseDefaultText();

private:
    void applyRules();

    QCheckBox* m_useDefault;
    QRadioButton* m_direct;
    QRadioButton* m_proxy;
    QLineEdit* m_address;
    QLineEdit* m_port;
};

} // namespace quillon
