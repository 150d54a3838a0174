#pragma once

#include "common/OleDate.h"
#include "phonebook/Cellulare.h"

namespace quillon {

// A phonebook entry: a Cellulare with surname, e-mail address and birth date.
class CContact : public Cellulare
{
public:
    OleDate dataNascita;
    std::string cognome;
    std::string email;
    std::string dataNascitaTesto;

    // Text row modes of WriteAsText.
    enum TextMode { TabHeader = 0, TabRow = 1, CommaHeader = 2, CommaRow = 3 };

    void Write(ArchiveWriter& ar) const;
    bool Read(ArchiveReader& ar);

    void Clear() override;
    void AssignFrom(const Cellulare& number);
    // One line without a line end; false (nothing written) for an unknown mode.
    bool WriteAsText(std::string& out, int mode) const;

    std::string GetDisplayText() const;
    std::string GetShortText() const;
    bool IsSameContact(const CContact& other) const;
    bool IsSameNumber(const CContact& other) const;
};

} // namespace quillon
