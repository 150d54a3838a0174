/*
 * Builds the Nokia page and runs its conversion: the path typed into the file row goes to
 * NokiaSource::Read, and the result goes either to showFailure or to save.
 */
#include "converter/NokiaConverterPage.h"

#include "converter/ConverterSources.h"
#include "converter/ConverterWindowTexts.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quillon {

namespace T = ConverterWindowTexts;

NokiaConverterPage::NokiaConverterPage(QWidget* parent) : ConverterPage(T::kNokiaPage, parent)
{
    auto* layout = new QVBoxLayout(this);
    m_path = addFileRow(layout, T::kCsvFilter, QStringLiteral("csv"));
    m_version = addOptions(layout, T::kNokiaVersion, {T::kNokia10, T::kNokia30});
    addNote(layout, T::kNokia10Export);
    addNote(layout, T::kNokia30Export);
    addNote(layout, T::kNokiaNote);
    layout->addStretch(1);
}

// An empty path or a failed read ends in false; after a good read the answer is whatever save
// returns. The version choice is not consulted here.
bool NokiaConverterPage::Convert()
{
    const std::string path = requiredPath(m_path);
    if (path.empty())
        return false;
    ConversionResult result = NokiaSource::Read(path);
    if (!result.ok) {
        showFailure(result);
        return false;
    }
    return save(std::move(result));
}

} // namespace quillon
