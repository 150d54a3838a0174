#include "shell/options/MessageOptionsPage.h"

#include "shell/options/ColourButton.h"
#include "shell/options/OptionsForm.h"
#include "widgets/UiText.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quillon {

MessageOptionsPage::MessageOptionsPage(QWidget* parent)
    : OptionsPage(parent),
      m_allowSplitting(newCheckBox(
          kAllowSplittingBox,
          QStringLiteral("Permetti la divisione dei messaggi lunghi in messaggi corti (\"splitting\")"))),
      m_breakOnSpace(newCheckBox(kBreakOnSpaceBox, QStringLiteral("Spezza messaggio solo su spazi"))),
      m_cutStartingSpaces(
          newCheckBox(kCutStartingSpacesBox, QStringLiteral("Elimina spazi all'inizio del messaggio"))),
      m_differentColors(
          newCheckBox(kDifferentColorsBox, QStringLiteral("Alterna i colori per ogni messaggio"))),
      m_color1(new ColourButton(this)), m_color2(new ColourButton(this)),
      m_clearText(
          newCheckBox(kClearTextBox, QStringLiteral("Elimina testo dopo aver accodato ogni messaggio"))),
      m_sendCopyToSender(
          newCheckBox(kSendCopyToSenderBox, QStringLiteral("Invia una copia del messaggio al mittente")))
{
    nameControl(m_color1, kColor1Button);
    nameControl(m_color2, kColor2Button);
    auto* colours = new QHBoxLayout;
    auto* label1 = new QLabel(QStringLiteral("Colore &1:"), this);
    label1->setBuddy(m_color1);
    auto* label2 = new QLabel(QStringLiteral("Colore &2:"), this);
    label2->setBuddy(m_color2);
    colours->addSpacing(20);
    colours->addWidget(label1);
    colours->addWidget(m_color1);
    colours->addSpacing(16);
    colours->addWidget(label2);
    colours->addWidget(m_color2);
    colours->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_allowSplitting);
    layout->addWidget(m_breakOnSpace);
    layout->addWidget(m_cutStartingSpaces);
    layout->addWidget(m_differentColors);
    layout->addLayout(colours);
    layout->addWidget(m_clearText);
    layout->addWidget(m_sendCopyToSender);
    layout->addStretch();
}

void MessageOptionsPage::Load(const OptionsForm& form)
{
    m_allowSplitting->setChecked(form.allowSplitting);
    m_breakOnSpace->setChecked(form.breakOnSpace);
    m_cutStartingSpaces->setChecked(form.cutStartingSpaces);
    m_differentColors->setChecked(form.differentColors);
    m_color1->SetColour(form.color1);
    m_color2->SetColour(form.color2);
    m_clearText->setChecked(form.clearText);
    m_sendCopyToSender->setChecked(form.sendCopyToSender);
}

void MessageOptionsPage::Store(OptionsForm& form) const
{
    form.allowSplitting = m_allowSplitting->isChecked();
    form.breakOnSpace = m_breakOnSpace->isChecked();
    form.cutStartingSpaces = m_cutStartingSpaces->isChecked();
    form.differentColors = m_differentColors->isChecked();
    form.color1 = m_color1->Colour();
    form.color2 = m_color2->Colour();
    form.clearText = m_clearText->isChecked();
    form.sendCopyToSender = m_sendCopyToSender->isChecked();
}

} // namespace quillon
