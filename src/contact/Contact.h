#pragma once

#include "common/OleDate.h"
#include "contact/MobileNumber.h"

namespace quillon {

// A phonebook entry: a MobileNumber with surname, e-mail address and birth date.
class Contact : public MobileNumber
{
public:
    OleDate dataNascita;
    std::string cognome;
    std::string email;
    std::string dataNascitaTesto;

    // Text row modes of WriteAsText.
    enum TextMode { TabHeader = 0, TabRow = 1, CommaHeader = 2, CommaRow = 3 };

    // The contact layout (no version number of its own); the birth date goes as "%d%m%Y" text.
    void Write(ArchiveWriter& ar) const;
    // Accepts both birth-date forms: the text and the old seconds count. False on a short stream, and
    // then the contact is left as it was.
    bool Read(ArchiveReader& ar);
    // Passes over a contact as Read would read it, building nothing; false when the data ends short.
    static bool Skip(ArchiveReader& ar);

    void Clear() override;
    void AssignFrom(const MobileNumber& number);
    // Appends one line without a line end; false (nothing written) for an unknown mode.
    bool WriteAsText(std::string& out, int mode) const;

    std::string GetDisplayText() const;
    std::string GetShortText() const;
    // Same number byte for byte and the same name ignoring case.
    bool IsSameContact(const Contact& other) const;
    // Same number ignoring case.
    bool IsSameNumber(const Contact& other) const;
};

} // namespace quillon
