#pragma once

#include "shell/options/OptionsPage.h"

class QLabel;

namespace quillon {

// "Connessione": when messages go out, error windows, disconnecting, the request log.
class ConnectionOptionsPage : public OptionsPage
{
    Q_OBJECT
public:
    static constexpr int kUseTimerBox = 1085;
    static constexpr int kSendJustConnectedBox = 1103;
    static constexpr int kNoBeepBox = 1101;
    static constexpr int kAutoDisconnectBox = 1086;
    static constexpr int kTimeoutField = 1100;
    static constexpr int kDebugBox = 1102;
    static constexpr int kDetailedDebugBox = 1104;

    explicit ConnectionOptionsPage(QWidget* parent = nullptr);

    void Load(const OptionsForm& form) override;
    void Store(OptionsForm& form) const override;
    bool Validate() override;

    // No line can be hung up here: automatic disconnection is off and cannot be ticked; the tooltip says
    // why.
    void SetDialUpMissing(const QString& reason);

private:
    void applyRules();

    QCheckBox* m_useTimer;
    QCheckBox* m_sendJustConnected;
    QCheckBox* m_noBeep;
    QCheckBox* m_autoDisconnect;
    QLineEdit* m_timeout;
    QLabel* m_timeoutLabel = nullptr;
    QCheckBox* m_debug;
    QCheckBox* m_detailedDebug;
};

} // namespace quillon
