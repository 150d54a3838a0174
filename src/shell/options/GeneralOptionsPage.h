#pragma once

#include "shell/options/OptionsPage.h"

namespace quillon {

// "Vari": closing after a run, the news check, delete confirmation, remembering gateway logins.
class GeneralOptionsPage : public OptionsPage
{
    Q_OBJECT
public:
    static constexpr int kAutoCloseBox = 1104;
    static constexpr int kCheckForNewVersionBox = 1105;
    static constexpr int kAskForDeleteBox = 1106;
    static constexpr int kSavePasswordBox = 1116;

    explicit GeneralOptionsPage(QWidget* parent = nullptr);

    void Load(const OptionsForm& form) override;
    void Store(OptionsForm& form) const override;

private:
    QCheckBox* m_autoClose;
    QCheckBox* m_checkForNewVersion;
    QCheckBox* m_askForDelete;
    QCheckBox* m_savePassword;
};

} // namespace quillon
