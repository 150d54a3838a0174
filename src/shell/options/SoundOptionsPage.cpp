#include "shell/options/SoundOptionsPage.h"

#include "shell/options/OptionsForm.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quillon {

SoundOptionsPage::SoundOptionsPage(QWidget* parent)
    : OptionsPage(parent), m_modes{newRadio(kNoSoundRadio, QStringLiteral("Nessun suono")),
                                   newRadio(kSoundFilesRadio, QStringLiteral("File sonori")),
                                   newRadio(kBeepRadio, QStringLiteral("Beep"))},
      m_group(new QButtonGroup(this))
{
    auto* group = new QGroupBox(QStringLiteral("Effetti sonori dopo l'invio del messaggio:"), this);
    auto* groupLayout = new QVBoxLayout(group);
    for (QRadioButton* radio : m_modes) {
        radio->setParent(group);
        groupLayout->addWidget(radio);
        m_group->addButton(radio);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch();
}

void SoundOptionsPage::Load(const OptionsForm& form)
{
    // A value the page has no button for shows none and is kept unless the user picks one.
    m_group->setExclusive(false);
    for (size_t i = 0; i < m_modes.size(); ++i)
        m_modes[i]->setChecked(static_cast<int>(i) == form.playMode);
    m_group->setExclusive(true);
}

void SoundOptionsPage::Store(OptionsForm& form) const
{
    for (size_t i = 0; i < m_modes.size(); ++i) {
        if (m_modes[i]->isChecked())
            form.playMode = static_cast<int>(i);
    }
}

} // namespace quillon
