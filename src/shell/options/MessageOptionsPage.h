#pragma once

#include "shell/options/OptionsPage.h"

namespace quillon {

class ColourButton;

// "Messaggio": splitting, the two colours of the parts, what happens after queuing.
class MessageOptionsPage : public OptionsPage
{
    Q_OBJECT
public:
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
