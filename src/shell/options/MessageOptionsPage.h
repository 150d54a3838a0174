#pragma once

#include "shell/options/OptionsPage.h"

namespace quillon {

class ColourButton;

// "Messaggio": splitting, the two colours of the parts, what happens after queuing.
class MessageOptionsPage : public OptionsPage
{
    Q_OBJECT
public:
    static constexpr int kAllowSplittingBox = 1189;
    static constexpr int kBreakOnSpaceBox = 1095;
    static constexpr int kCutStartingSpacesBox = 1096;
    static constexpr int kDifferentColorsBox = 1097;
    static constexpr int kColor1Button = 1112;
    static constexpr int kColor2Button = 1117;
    static constexpr int kClearTextBox = 1116;
    static constexpr int kSendCopyToSenderBox = 1133;

    explicit MessageOptionsPage(QWidget* parent = nullptr);

    void Load(const OptionsForm& form) override;
    void Store(OptionsForm& form) const override;

private:
    QCheckBox* m_allowSplitting;
    QCheckBox* m_breakOnSpace;
    QCheckBox* m_cutStartingSpaces;
    QCheckBox* m_differentColors;
    ColourButton* m_color1;
    ColourButton* m_color2;
    QCheckBox* m_clearText;
    QCheckBox* m_sendCopyToSender;
};

} // namespace quillon
