/*
 * Works on lines already read from a CSV file, first to preview its columns for the mapping, then
 * to make contacts with the mapping chosen. Both split a line with the same function, so a column
 * has the same position in each.
 */
#include "converter/ConverterSources.h"

#include "common/StringTable.h"
#include "converter/ConverterTexts.h"
#include "converter/DelimitedText.h"

namespace quillon {

CsvSource::Preview CsvSource::PreviewOf(const std::vector<std::string>& lines, const std::string& delimiter,
                                        bool header)
{
    Preview preview;
    if (lines.empty())
        return preview;
    preview.columns = DelimitedText::Split(lines[0], delimiter);
    // A file with nothing but its header line leaves the examples empty while the columns are
    // filled.
    const size_t exampleLine = header ? 1 : 0;
    if (exampleLine < lines.size())
        preview.examples = DelimitedText::Split(lines[exampleLine], delimiter);
    return preview;
}

ConversionResult CsvSource::Read(const std::vector<std::string>& lines, const std::string& delimiter,
                                 bool header, const FieldMapping& mapping)
{
    // Blank lines at the end are what editors and exports leave behind, not rows.
    size_t end = lines.size();
    // Five lines with the last two empty give an end of 3. A blank line between rows stays and
    // splits into no fields.
    while (end > 0 && lines[end - 1].empty())
        --end;
    ConversionResult result;
    for (size_t i = header ? 1 : 0; i < end; ++i) {
        Contact contact;
        // One bad row discards the contacts gathered so far.
        if (!ContactRows::Fill(DelimitedText::Split(lines[i], delimiter), mapping, contact))
            return ConversionResult::Failed(StringTable::text(ConverterTexts::kFieldsDoNotMatch));
        result.contacts.push_back(std::move(contact));
    }
    result.ok = true;
    return result;
}

} // namespace quillon
