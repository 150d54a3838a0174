// A language pack's text, as a user may have edited it.
#include "FuzzSupport.h"

#include "common/LanguagePack.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Input input(data, size);
    const std::optional<LanguagePack::Entries> entries = LanguagePack::Parse(input.rest);
    if (entries)
        (void)LanguagePack::Missing(*entries);
    return 0;
}
