#include "converter/OutlookConverterPage.h"

#include "converter/ConverterSources.h"
#include "converter/ConverterWindowTexts.h"

#include "platform/Dispatch.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QVBoxLayout>

namespace quillon {

namespace T = ConverterWindowTexts;

OutlookConverterPage::OutlookConverterPage(QWidget* parent) : ConverterPage(T::kOutlookPage, parent)
{
    auto* layout = new QVBoxLayout(this);
    // Without automation there is no Outlook to ask: the page tells how to bring its contacts here.
    addNote(layout, Dispatch::Supported() ? T::kOutlookNote : T::kOutlookOnlyOnWindows);
    m_description = addOptions(
        layout, T::kUseAsDescription,
        {T::kOutlookNickName, T::kOutlookNickName + 1, T::kOutlookNickName + 2, T::kOutlookNickName + 3});
    // The choice shows what the page offers where it works; here it is greyed with its box.
    m_description->buttons().front()->parentWidget()->setEnabled(Dispatch::Supported());
    layout->addStretch(1);
}

void OutlookConverterPage::Activate()
{
    if (Dispatch::Supported())
        ConverterPage::Activate();
}

bool OutlookConverterPage::Convert()
{
    // The options are in the order of OutlookSource::Description.
    const auto description = static_cast<OutlookSource::Description>(m_description->checkedId());
    ConversionResult result = OutlookSource::Read(description);
    if (!result.ok) {
        showFailure(result);
        return false;
    }
    save(std::move(result));
    return true;
}

} // namespace quillon
