#pragma once

#include "shell/options/OptionsPage.h"

class QLineEdit;

namespace quillon {

// "Mittente": the sender of new messages.
class SenderOptionsPage : public OptionsPage
{
    Q_OBJECT
public:
    static constexpr int kNameField = 1094;
    static constexpr int kIntPrefField = 1130;
    static constexpr int kOpPrefField = 1131;
    static constexpr int kNumberField = 1132;

    explicit SenderOptionsPage(QWidget* parent = nullptr);

    void Load(const OptionsForm& form) override;
    void Store(OptionsForm& form) const override;

private:
    // The name's limit follows its text: cut at once to 11 characters, or 13 for "+" and digits.
    void fitName();

    QLineEdit* m_name;
    QLineEdit* m_intPref;
    QLineEdit* m_opPref;
    QLineEdit* m_number;
};

} // namespace quillon
