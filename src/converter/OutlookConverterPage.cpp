#include "converter/OutlookConverterPage.h"

#include "converter/ConverterSources.h"
#include "converter/ConverterWindowTexts.h"

#include <QButtonGroup>
#include <QVBoxLayout>

namespace quillon {

namespace T = ConverterWindowTexts;

OutlookConverterPage::OutlookConverterPage(QWidget* parent) : ConverterPage(T::kOutlookPage, parent)
{
    auto* layout = new QVBoxLayout(this);
    addNote(layout, T::kOutlookNote);
    m_description = addOptions(
        layout, T::kUseAsDescription,
        {T::kOutlookNickName, T::kOutlookNickName + 1, T::kOutlookNickName + 2, T::kOutlookNickName + 3});
    layout->addStretch(1);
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
