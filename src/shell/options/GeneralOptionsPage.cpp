#include "shell/options/GeneralOptionsPage.h"

#include "shell/options/OptionsForm.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace quillon {

GeneralOptionsPage::GeneralOptionsPage(QWidget* parent)
    : OptionsPage(parent),
      m_autoClose(newCheckBox(kAutoCloseBox,
                              QStringLiteral("Chiudi il programma al termine dell'invio dei messaggi"))),
      m_checkForNewVersion(
          newCheckBox(kCheckForNewVersionBox,
                      QStringLiteral("Controlla se sono state rilasciate nuove versioni di Quillon"))),
      m_askForDelete(
          newCheckBox(kAskForDeleteBox, QStringLiteral("Chiedi conferma prima di eliminare un messaggio"))),
      m_savePassword(newCheckBox(kSavePasswordBox, QStringLiteral("Memorizza login e password dei gestori")))
{
    auto* layout = new QVBoxLayout(this);
    for (QCheckBox* box : {m_autoClose, m_checkForNewVersion, m_askForDelete, m_savePassword})
        layout->addWidget(box);
    layout->addStretch();
}

void GeneralOptionsPage::Load(const OptionsForm& form)
{
    m_autoClose->setChecked(form.autoClose);
    m_checkForNewVersion->setChecked(form.checkForNewVersion);
    m_askForDelete->setChecked(form.askForDelete);
    m_savePassword->setChecked(form.savePassword);
}

void GeneralOptionsPage::Store(OptionsForm& form) const
{
    form.autoClose = m_autoClose->isChecked();
    form.checkForNewVersion = m_checkForNewVersion->isChecked();
    form.askForDelete = m_askForDelete->isChecked();
    form.savePassword = m_savePassword->isChecked();
}

} // namespace quillon
