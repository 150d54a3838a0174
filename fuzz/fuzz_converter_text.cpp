// The converter's text sources: a CSV file with a field mapping, a Nokia Data Suite export and an
// OmniSMS contacts.ini. The first byte chooses the source (bits 0-1), and for CSV the delimiter (bits
// 2-3), whether the first line is a header (bit 4) and the mapping (bits 5-7 shift the columns).
#include "FuzzSupport.h"

#include "converter/ConverterSources.h"
#include "converter/DelimitedText.h"

using namespace quillon;

namespace {

void Csv(uint8_t mode, std::string_view bytes)
{
    static const char* const delimiters[] = {",", ";", "\t", "||"};
    const std::string delimiter = delimiters[(mode >> 2) & 3];
    const bool header = mode & 0x10;
    const std::string path = fuzz::ScratchFolder::Write("rubrica.csv", bytes);
    std::string error;
    const std::optional<std::vector<std::string>> lines = DelimitedText::ReadLines(path, delimiter, error);
    // A file is refused only for a quote that never closes, and says where.
    fuzz::Require(lines.has_value() || error.find("virgolette") != std::string::npos,
                  "a written file is read");
    if (!lines)
        return;
    for (const std::string& line : *lines)
        (void)DelimitedText::Split(line, delimiter);
    if (lines->empty())
        return;
    (void)CsvSource::PreviewOf(*lines, delimiter, header);
    FieldMapping mapping;
    const int shift = mode >> 5;
    for (int field = 0; field < FieldMapping::kFieldCount; ++field)
        mapping.column[field] = (field + shift) % (FieldMapping::kFieldCount + 1) - 1;
    const ConversionResult result = CsvSource::Read(*lines, delimiter, header, mapping);
    for (const Contact& contact : result.contacts)
        (void)contact.GetFullNumber();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Input input(data, size);
    switch (input.mode & 3) {
    case 0:
    case 1:
        Csv(input.mode, input.rest);
        break;
    case 2:
        (void)NokiaSource::Read(fuzz::ScratchFolder::Write("nokia.csv", input.rest));
        break;
    default:
        (void)OmniSmsSource::Read(fuzz::ScratchFolder::Write("contacts.ini", input.rest));
        break;
    }
    return 0;
}
