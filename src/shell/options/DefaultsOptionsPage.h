#pragma once

#include "shell/options/OptionsPage.h"

#include <string>

class QComboBox;

namespace quillon {

class DefaultRecipientChoices;

// "Valori predefiniti": the header, signature and recipient that new messages start with.
class DefaultsOptionsPage : public OptionsPage
{
    Q_OBJECT
public:
    static constexpr int kHeaderBox = 1145;
    static constexpr int kSignatureBox = 1134;
    static constexpr int kRecipientBox = 1147;

    // The header and signature lists come from the program folder's files; the page takes the
    // recipient choices as its own.
    DefaultsOptionsPage(const std::string& programFolder, DefaultRecipientChoices* recipients,
                        QWidget* parent = nullptr);

    void Load(const OptionsForm& form) override;
    void Store(OptionsForm& form) const override;

private:
    QComboBox* m_header;
    QComboBox* m_signature;
    QComboBox* m_recipient;
    DefaultRecipientChoices* m_recipients;
    int m_initialRecipient = -1;
    std::string m_provider;
};

} // namespace quillon
