#pragma once

#include "shell/options/OptionsPage.h"

#include <array>

class QButtonGroup;

namespace quillon {

// "Effetti sonori": what is heard after a message was sent ("PlayMode").
class SoundOptionsPage : public OptionsPage
{
    Q_OBJECT
public:
    static constexpr int kNoSoundRadio = 1125;
    static constexpr int kSoundFilesRadio = 1126;
    static constexpr int kBeepRadio = 1127;

    explicit SoundOptionsPage(QWidget* parent = nullptr);

    void Load(const OptionsForm& form) override;
    void Store(OptionsForm& form) const override;

private:
    // Nothing, sound files, beep: PlayMode 0, 1, 2.
    std::array<QRadioButton*, 3> m_modes;
    QButtonGroup* m_group;
};

} // namespace quillon
