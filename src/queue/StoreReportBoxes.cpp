#include "queue/StoreReportBoxes.h"

#include "common/MessageBox.h"
#include "common/StringTable.h"
#include "queue/LoadReport.h"
#include "queue/SaveReport.h"

namespace quillon {

void StoreReportBoxes::Show(const LoadReport& report)
{
    Show(report.Rewrite());
    for (const UnreadableFile& file : report.Unreadable())
        file.TellAtLoad();
    for (const LoadReport::DamagedFile& file : report.Damaged())
        MessageBox::ask(LoadReport::DamagedText(file), kTitleAttenzione, MessageBox::Icon::Warning,
                        MessageBox::Buttons::Ok);
    for (int i = 0; i < report.ArchiveNotSent(); ++i)
        MessageBox::ask(LoadReport::kArchiveInconsistentText, kTitleAttenzione, MessageBox::Icon::Warning,
                        MessageBox::Buttons::Ok);
}

void StoreReportBoxes::Show(const SaveReport& report)
{
    for (const SendNotice& notice : report.Notices())
        Show(notice);
}

void StoreReportBoxes::Show(const SendNotice& notice)
{
    const bool failed = notice.kind == SendNotice::Kind::SaveFailed;
    MessageBox::instance().show(notice.detail, StringTable::text(kTitleErrore),
                                failed ? MessageBox::Icon::Error : MessageBox::Icon::Warning,
                                MessageBox::Buttons::Ok);
}

} // namespace quillon
