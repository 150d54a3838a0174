#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

class ArchiveReader;
class ArchiveWriter;

// A phone number split into international prefix, operator prefix and subscriber number, with a
// name, a description and the order in which the parts of a long message reach it.
class MobileNumber
{
public:
    std::string numero;
    std::string intpref = "39";
    std::string oppref;
    std::string nome;
    std::string descrizione;
    uint32_t ordine = 1;

    virtual ~MobileNumber() = default;
    MobileNumber() = default;
    MobileNumber(const MobileNumber&) = default;
    MobileNumber& operator=(const MobileNumber&) = default;

    // Layout version 1 or 2 chosen by the global archive version (any other writes nothing); ordine is
    // not stored.
    void Write(ArchiveWriter& ar) const;
    // Reads the version from the stream. An unknown version reads nothing more and returns true; a short
    // stream returns false. The fields change only when the whole record was read (descrizione and ordine
    // stay as they were for version 1).
    bool Read(ArchiveReader& ar);

    virtual void Clear();
    bool IsComplete() const;
    // The three parts hold digits only (an imported number may hold anything).
    bool HasOnlyDigits() const;
    std::string GetFullNumber() const;
    // Fills the three number fields from one written number ("+39 347 1234567", "0039-347-1234567",
    // "02 1234567", "393471234567"); the text gets its separators replaced. A national Italian mobile
    // number ("347 1234567", nine or ten digits beginning with 3) is read as AsItalian gives it. False for
    // an empty text.
    bool ParseNumber(std::string& text);
    // A number written without its country code, as the Italian one the parser reads: "+39-" before it.
    static std::string AsItalian(std::string_view national);

    // The global layout version that Write uses (2 by default); returns the previous one. Safe from any
    // thread.
    static int SetArchiveVersion(int version);
    static int ArchiveVersion();
};

} // namespace quillon
