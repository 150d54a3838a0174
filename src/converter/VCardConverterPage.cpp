/*
 * Builds the vCard page and converts the chosen file: Convert passes the path and the choice of
 * description to VCardSource::Read, then shows the failure or saves the contacts.
 */
#include "converter/VCardConverterPage.h"

#include "converter/ConverterSources.h"
#include "converter/ConverterWindowTexts.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quillon {

namespace T = ConverterWindowTexts;

VCardConverterPage::VCardConverterPage(QWidget* parent) : ConverterPage(T::kVCardPage, parent)
{
    auto* layout = new QVBoxLayout(this);
    m_path = addFileRow(layout, T::kVCardFilter, QStringLiteral("vcf"));
    addNote(layout, T::kVCardExplanation);
    m_description = addOptions(layout, T::kUseAsDescription, {T::kVCardNote, T::kVCardOrganisation});
    layout->addStretch(1);
}

bool VCardConverterPage::Convert()
{
    const std::string path = requiredPath(m_path);
    if (path.empty())
        return false;
    // Id 0 is the note, listed first in the constructor, so the order there and this test must
    // change together. Any other id means the organisation.
    const auto description = m_description->checkedId() == 0 ? VCardSource::Description::Note
                                                             : VCardSource::Description::Organisation;
    ConversionResult result = VCardSource::Read(path, description);
    if (!result.ok) {
        showFailure(result);
        return false;
    }
    // The result is moved into save, so it must not be used afterwards; save's answer becomes the
    // page's.
    return save(std::move(result));
}

} // namespace quillon
