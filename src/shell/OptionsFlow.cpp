#include "shell/OptionsFlow.h"

#include "common/MessageBox.h"
#include "common/StringTable.h"
#include "common/SystemPath.h"
#include "queue/ConnectionControl.h"
#include "settings/Credentials.h"
#include "settings/Options.h"
#include "shell/MainWindowModel.h"
#include "shell/options/DeliveryOptionsPage.h"
#include "shell/options/OptionsDialog.h"
#include "widgets/UiText.h"

namespace quillon {

void RunOptionsDialog(MainWindowModel& m, QWidget* parent,
                      const std::function<void(bool recipientChanged)>& applied)
{
    if (m.optionsDialogOpen)
        return;
    m.optionsDialogOpen = true;
    {
        OptionsDialog dialog(OptionsForm::From(m.options()), m.ProgramFolder(), m.phoneBook(),
                             m.options().defaultMessage.recipient, m.routes(), m.DataFolder(), parent);
        if (const ConnectionControl* connection = m.connection();
            connection && !connection->dialUpAvailable())
            dialog.SetDialUpMissing(ui::toQt(connection->DialUpMissingReason()));
        if (dialog.exec() == QDialog::Accepted) {
            const Contact recipientBefore = m.templateMessage.recipient;
            if (!dialog.ApplyRouteSettings()) {
                MessageBox::ask(
                    StringTable::filled(DeliveryOptionsPage::kLoginSaveFailedText,
                                        {SystemPath::shown(Credentials(m.DataFolder()).FilePath())}),
                    kTitleErrore, MessageBox::Icon::Error, MessageBox::Buttons::Ok);
            }
            // An options file that could not be read at start-up has said so itself.
            if (!m.ApplyOptions(dialog.Form()) && !m.options().IsOffLimits()) {
                MessageBox::ask(StringTable::filled(OptionsForm::kSaveFailedText,
                                                    {SystemPath::shown(m.options().filePath)}),
                                kTitleErrore, MessageBox::Icon::Error, MessageBox::Buttons::Ok);
            }
            if (applied)
                applied(!m.templateMessage.recipient.IsSameContact(recipientBefore));
        }
    }
    m.optionsDialogOpen = false;
}

} // namespace quillon
