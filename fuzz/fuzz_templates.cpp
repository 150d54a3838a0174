// The templates file: every template the file names, loaded as the template menu loads it.
#include "FuzzSupport.h"

#include "compose/TemplateStore.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Input input(data, size);
    fuzz::ScratchFolder::Write(TemplateStore::kFileName, input.rest);
    const TemplateStore store(fuzz::ScratchFolder::Path());
    const std::vector<std::string> names = store.Names();
    fuzz::Require(static_cast<int>(names.size()) == store.Count(), "Names and Count agree");
    for (const std::string& name : names) {
        const MessageTemplate tmpl = store.Load(name);
        (void)TemplateStore::CleanName(name);
        (void)TemplateStore::Escape(tmpl.text);
    }
    (void)TemplateStore::Unescape(input.rest);
    return 0;
}
