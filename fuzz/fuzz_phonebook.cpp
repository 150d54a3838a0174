// Phonebook files of every kind: plain, protected with the password "fuzz" (the seeds are made with
// it), and the old number lists. The first byte chooses: 0 the kind found in the file's head, 1 plain,
// 2 protected, 3 old. What decodes must encode and decode again to the same contacts.
#include "FuzzSupport.h"

#include "phonebook/PhoneBookFile.h"

using namespace quillon;

namespace {

constexpr std::string_view kPassword = "fuzz";

bool SameContacts(const std::list<Contact>& a, const std::list<Contact>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Contact& x, const Contact& y) {
        return x.nome == y.nome && x.cognome == y.cognome && x.numero == y.numero && x.intpref == y.intpref &&
               x.oppref == y.oppref && x.descrizione == y.descrizione && x.email == y.email;
    });
}

void CheckRewrite(const std::list<Contact>& contacts, int kind)
{
    std::string bytes;
    fuzz::Require(PhoneBookFile::Encode(contacts, kind, kPassword, bytes) == PhoneBookFile::kOk,
                  "decoded contacts encode");
    std::list<Contact> again;
    fuzz::Require(PhoneBookFile::Decode(bytes, kind, kPassword, again) == PhoneBookFile::kOk,
                  "an encoded phonebook decodes");
    fuzz::Require(SameContacts(contacts, again), "a phonebook decodes to the contacts it was encoded from");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Input input(data, size);
    const std::string_view file = input.rest;
    std::list<Contact> contacts;
    int kind = 0;
    switch (input.mode % 4) {
    case 0:
        kind = PhoneBookFile::DetectKind(file);
        break;
    case 1:
        kind = PhoneBookFile::Plain;
        break;
    case 2:
        kind = PhoneBookFile::Protected;
        break;
    default: {
        const int result = PhoneBookFile::DecodeOld(file, contacts);
        fuzz::Require(result == PhoneBookFile::kOk || result == PhoneBookFile::kDamaged,
                      "old files: 1 or damaged");
        std::list<Contact> again;
        PhoneBookFile::DecodeOld(PhoneBookFile::EncodeOld(contacts, "sm2"), again);
        fuzz::Require(SameContacts(contacts, again), "an old list decodes to what it was encoded from");
        return 0;
    }
    }
    if (kind != PhoneBookFile::Plain && kind != PhoneBookFile::Protected)
        return 0;
    const int result = PhoneBookFile::Decode(file, kind, kPassword, contacts);
    if (result == PhoneBookFile::kOk)
        CheckRewrite(contacts, kind);
    else
        fuzz::Require(result < 0, "a failed decode is a format error");
    return 0;
}
