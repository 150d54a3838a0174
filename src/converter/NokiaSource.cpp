/*
 * Reads a Nokia Data Suite export by skipping its first two lines and handing the rest to
 * CsvSource::Read with a fixed mapping. The same delimiter must serve both ReadLines and
 * CsvSource::Read.
 */
#include "converter/ConverterSources.h"

#include "common/StringTable.h"
#include "converter/ConverterTexts.h"
#include "converter/DelimitedText.h"

namespace quillon {

ConversionResult NokiaSource::Read(const std::string& path)
{
    static constexpr const char* kDelimiter = ";";
    std::string error;
    // The second line names the columns.
    const std::optional<std::vector<std::string>> lines =
        DelimitedText::ReadLines(path, kDelimiter, error, 1);
    if (!lines)
        return ConversionResult::Failed(error);
    // Data Suite's fixed layout; the description column is left empty.
    FieldMapping mapping;
    // Indexes count from 0, so the number in column 40 is the line's forty-first field.
    mapping.column[FieldMapping::kNome] = 1;
    mapping.column[FieldMapping::kCognome] = 3;
    mapping.column[FieldMapping::kNumero] = 40;
    mapping.column[FieldMapping::kNascita] = 52;
    mapping.column[FieldMapping::kEmail] = 55;
    // A file with no line after the names is a success without contacts. The check also keeps
    // begin() + 2 inside the list: three lines give one row.
    if (lines->size() <= 2) {
        ConversionResult result;
        result.ok = true;
        return result;
    }
    const std::vector<std::string> rows(lines->begin() + 2, lines->end());
    return CsvSource::Read(rows, kDelimiter, false, mapping);
}

} // namespace quillon
