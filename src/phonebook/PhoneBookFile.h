#pragma once

#include "contact/Contact.h"

#include <list>
#include <string>
#include <string_view>

namespace quillon {

// The phonebook file formats: ".qlx" plain or Blowfish-protected, the old ".sm2"/".sms"/".dat" files
// and the text exports (in the bytes PeopleText writes). The codecs work on memory; Write and ExportOld put
// the bytes in a file through the atomic write, readable by the owner only.
class PhoneBookFile
{
public:
    enum Kind { Plain = 1, Scrambled = 2, TabText = 3, CommaText = 4, Protected = 5 };

    // Results. Success is 1, a file that cannot be opened or created 0, format errors negative.
    static constexpr int kOk = 1;
    static constexpr int kCannotOpen = 0;
    static constexpr int kBadKind = -1;
    static constexpr int kUnknownMagic = -2;
    // The file is shorter than its magic, or the password does not decipher it.
    static constexpr int kShortOrWrongPassword = -3;
    static constexpr int kOtherKind = -4;
    // The magic (and the password) were right but the data ends early or does not hold together: a cut
    // list, a ciphertext that is not whole blocks, a record of an unknown layout.
    static constexpr int kDamaged = -5;

    // The formats a file name's extension stands for, compared ignoring case: ".qlx", and the old
    // ".sm2", ".sms" and ".dat".
    enum class NameFormat { Quillon, Old, Unknown };
    static NameFormat FormatOfName(std::string_view path);
    // What follows the last dot of the file name, empty when it has none.
    static std::string ExtensionOf(std::string_view path);

    // 1, 2 or 5 from the first five bytes; -2 for another magic, -3 for fewer than five bytes.
    static int DetectKind(std::string_view head);
    // The same on a file's first five bytes; 0 when it cannot be opened or read, or is not a plain file.
    static int DetectKindOfFile(const std::string& path);

    // Kinds 1, 3, 4 and 5 (5 needs a password that is not empty); -1 otherwise, with out untouched.
    static int Encode(const std::list<Contact>& contacts, int kind, std::string_view password,
                      std::string& out);
    // Kinds 1 and 5. Appends the contacts to out in file order; on kDamaged out holds the contacts read
    // before the damage, on other failures nothing was appended.
    static int Decode(std::string_view file, int kind, std::string_view password, std::list<Contact>& out);

    // The old layout: a count and the MobileNumber part of each contact, in version 2 ("sm2", any case) or
    // version 1 records. The global MobileNumber archive version is restored afterwards.
    static std::string EncodeOld(const std::list<Contact>& contacts, std::string_view extension);
    // Each record becomes a cleared contact with its name, description, prefixes and number. 1, or
    // kDamaged (out then holds the records read before the damage).
    static int DecodeOld(std::string_view file, std::list<Contact>& out);

    // Encode and write; 0 after the message "Impossibile salvare il file rubrica" when the file cannot
    // be written, -1 for a kind that cannot be written (no file, no message).
    static int Write(const std::string& path, const std::list<Contact>& contacts, int kind,
                     std::string_view password);
    // 1, or 0 when the file cannot be written (no message: the command shows it).
    static int ExportOld(const std::string& path, const std::list<Contact>& contacts,
                         std::string_view extension);
};

} // namespace quillon
