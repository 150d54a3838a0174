// vCard files of any version: the cards as the reader splits them, their structured values, and the
// contacts the converter makes of them (the first byte's lowest bit chooses the description).
#include "FuzzSupport.h"

#include "converter/ConverterSources.h"
#include "converter/VCardReader.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Input input(data, size);
    for (const VCardReader::Card& card : VCardReader::Parse(input.rest)) {
        for (const VCardReader::Property& property : card.properties) {
            for (const std::string& part : VCardReader::Components(property.value))
                (void)VCardReader::Unescape(part);
            (void)property.HasType("CELL");
        }
        (void)card.Find("TEL");
    }
    const auto description =
        input.mode & 1 ? VCardSource::Description::Organisation : VCardSource::Description::Note;
    (void)VCardSource::Read(fuzz::ScratchFolder::Write("rubrica.vcf", input.rest), description);
    return 0;
}
