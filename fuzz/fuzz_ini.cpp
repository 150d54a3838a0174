// Profile (INI) text: every read over the sections and keys the text itself names, struct values, and
// edits whose result must read back.
#include "FuzzSupport.h"

#include "common/IniFile.h"

using namespace quillon;

// Every section and key read here comes from the input itself, so the lookups run on entries that
// exist, with whatever odd names the text gives them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Input input(data, size);
    const std::string_view text = input.rest;
    const std::vector<std::string> sections = IniFile::SectionNamesFrom(text);
    for (const std::string& section : sections) {
        for (const IniFile::Entry& entry : IniFile::SectionFrom(text, section)) {
            (void)IniFile::FindValue(text, section, entry.first);
            (void)IniFile::StringFrom(text, section, entry.first, "x");
            (void)IniFile::IntFrom(text, section, entry.first, -1);
            std::vector<uint8_t> bytes;
            // The requested size is 1 to 8 bytes: a mode of 10 asks for 10 % 8 + 1 = 3, and a
            // three-byte value must encode to 2 * 3 + 2 = 8 characters.
            if (IniFile::StructFrom(text, section, entry.first, bytes, (input.mode % 8) + 1))
                fuzz::Require(IniFile::EncodeStruct(bytes.data(), bytes.size()).size() ==
                                  2 * bytes.size() + 2,
                              "a struct value has two digits a byte and a checksum");
        }
    }
    (void)IniFile::RemoveSectionFrom(text, sections.empty() ? std::string("Options") : sections.front());

    // A value written under plain names reads back as written.
    std::string edited(text);
    // The input may already hold this section and key, so the write can be a replacement as well
    // as an addition.
    IniFile::SetString(edited, "Fuzz", "Key", "valore");
    fuzz::Require(IniFile::StringFrom(edited, "Fuzz", "Key") == "valore", "a written value reads back");
    const uint8_t bytes[3] = {input.mode, 0, 0xFF};
    IniFile::SetStruct(edited, "Fuzz", "Struct", bytes, sizeof bytes);
    std::vector<uint8_t> back;
    // StructFrom must run first, as it fills the vector; the four-iterator std::equal then also
    // rejects a wrong length.
    fuzz::Require(IniFile::StructFrom(edited, "Fuzz", "Struct", back, sizeof bytes) &&
                      std::equal(back.begin(), back.end(), bytes, bytes + sizeof bytes),
                  "a written struct reads back");
    return 0;
}
