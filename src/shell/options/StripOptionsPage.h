#pragma once

#include "shell/options/OptionsPage.h"

class QButtonGroup;

namespace quillon {

// The desktop strip: shown or not, hiding, on top, and the edge it starts at ("DefPos").
class StripOptionsPage : public OptionsPage
{
    Q_OBJECT
public:
    static constexpr int kShowStripBox = 1116;
    static constexpr int kAutoHideBox = 1117;
    static constexpr int kAlwaysOnTopBox = 1118;
    static constexpr int kTopRadio = 1119;
    static constexpr int kBottomRadio = 1120;

    explicit StripOptionsPage(QWidget* parent = nullptr);

    void Load(const OptionsForm& form) override;
    void Store(OptionsForm& form) const override;

private:
    QCheckBox* m_showStrip;
    QCheckBox* m_autoHide;
    QCheckBox* m_alwaysOnTop;
    QRadioButton* m_top;
    QRadioButton* m_bottom;
    QButtonGroup* m_position;
    // Another stored position (neither radio) is kept until one is clicked.
    int m_defPos = 1;
};

} // namespace quillon
