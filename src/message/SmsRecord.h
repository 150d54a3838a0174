#pragma once

#include "contact/Contact.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class ArchiveReader;
class ArchiveWriter;

// One SMS part: positions into the body, start inclusive and end exclusive.
struct SmsPart
{
    uint32_t start = 0;
    uint32_t end = 0;
    bool operator==(const SmsPart&) const = default;
};
using SmsPartList = std::vector<SmsPart>;

// One message to one recipient, with its whole text (never stored cut).
class SmsRecord
{
public:
    enum State : uint8_t { Disabled = 0, Waiting = 1, Failed = 2, Sending = 3, Sent = 4 };
    static constexpr uint32_t kArchiveVersion = 9;

    int32_t time;
    int32_t dueTime;
    std::string login;
    std::string password;
    bool cutStartingSpaces = true;
    bool breakOnSpace = true;
    bool flash = false;
    uint8_t state = Waiting;
    Contact recipient;
    std::string text;
    std::string header;
    std::string provider = "Marrowby";
    std::string signature;
    Contact sender;

    // Both times are the moment of creation.
    SmsRecord();

    // Always the current layout (version 9).
    void Write(ArchiveWriter& ar) const;
    // Any version 1..9; an unknown version reads nothing after it and leaves the record as it was.
    // False on a short or damaged stream, and then the record is left as it was too.
    bool Read(ArchiveReader& ar);
    // Passes over a record of the current layout as Read would read it, building nothing, and gives
    // its state and its stored password as written. False for another layout or data that ends short
    // (Read then tells which).
    static bool Peek(ArchiveReader& ar, uint8_t& state, std::string_view& storedPassword);
    // Appends the text-export block ("\n" line ends); the form depends on the state.
    void WriteAsText(std::string& out) const;

    // The template with this record's data in place of its placeholders; "<rand>" draws one number.
    std::string Expand(const std::string& tmpl, int partNumber, int partCount, int charsLeft) const;
    // Expand, then "<text>" becomes withText.
    std::string ExpandWithText(const std::string& tmpl, int partNumber, int partCount,
                               const std::string& withText, int charsLeft) const;

    // The text followed by the expanded signature: the string that Split cuts.
    std::string Body() const;
    // One part is enough: text, header and signature (both expanded as part 1 of 1) within maxLength.
    bool Fits(int maxLength) const;
    // No result when a part cannot hold its header.
    std::optional<SmsPartList> Split(int maxLength) const;

    // Takes header, text and signature from a saved template; nothing else changes.
    void LoadTemplate(const std::string& tmplHeader, const std::string& tmplText,
                      const std::string& tmplSignature);
};

} // namespace quillon
