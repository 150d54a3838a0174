/*
 * Turns a list of contacts into the bytes of a phonebook file and back. Encode and Decode handle
 * the formats that open with a five-byte magic, which DetectKind reads to tell the kinds apart,
 * while EncodeOld and DecodeOld handle a layout with no magic, just a count and records. Write and
 * ExportOld run an encoder first and then hand the finished bytes to the atomic write. Both
 * decoders append to the caller's list as they go, so a caller that wants all or nothing must
 * decode into a list of its own and look at the result before using it.
 */
#include "phonebook/PhoneBookFile.h"

#include "common/ArchiveReader.h"
#include "common/ArchiveWriter.h"
#include "common/Blowfish.h"
#include "common/Cp1252.h"
#include "common/FileIo.h"
#include "common/MessageBox.h"
#include "common/PeopleText.h"
#include "phonebook/PhoneBookTexts.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon {

namespace {

constexpr size_t kMagicSize = 5;
constexpr std::string_view kMagicPlain = "QLX1P";
// Recognised by DetectKind so that it can be told from an unknown file, but neither Encode nor
// Decode accepts the kind.
constexpr std::string_view kMagicScrambled = "QLX1X";
constexpr std::string_view kMagicProtected = "QLX1B";

// Sets the global MobileNumber layout for one export and puts the previous one back, whatever happens.
class ArchiveVersionScope
{
public:
    // SetArchiveVersion returns the version it replaces, which is what the destructor needs to put
    // back.
    explicit ArchiveVersionScope(int version) : m_previous(MobileNumber::SetArchiveVersion(version)) {}
    ~ArchiveVersionScope() { MobileNumber::SetArchiveVersion(m_previous); }
    // A copy would restore the version a second time, possibly in the middle of another export.
    ArchiveVersionScope(const ArchiveVersionScope&) = delete;
    ArchiveVersionScope& operator=(const ArchiveVersionScope&) = delete;

private:
    int m_previous;
};

// Folds ASCII letters only, by adding 32: 'S' (83) becomes 's' (115). Other bytes must match
// exactly.
bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] + 32) : a[i];
        const char y = (b[i] >= 'A' && b[i] <= 'Z') ? static_cast<char>(b[i] + 32) : b[i];
        if (x != y)
            return false;
    }
    return true;
}

// The count goes first because the records have no end mark: readContacts stops by counting.
void writeContacts(ArchiveWriter& ar, const std::list<Contact>& contacts)
{
    ar.writeCount(static_cast<uint32_t>(contacts.size()));
    for (const Contact& c : contacts)
        c.Write(ar);
}

// Every contact read whole goes to out; the count is never trusted for an allocation, so an absurd one
// only ends in the damage found where the data runs out.
int readContacts(ArchiveReader& ar, std::list<Contact>& out)
{
    const uint32_t count = ar.readCount();
    if (!ar.ok())
        return PhoneBookFile::kDamaged;
    for (uint32_t i = 0; i < count; ++i) {
        Contact contact;
        if (!contact.Read(ar))
            return PhoneBookFile::kDamaged;
        // Reached only after a complete Read, so a record cut in the middle is dropped and the
        // ones before it stay in out.
        out.push_back(std::move(contact));
    }
    return PhoneBookFile::kOk;
}

} // namespace

// Takes a head of any length and looks at the first five bytes, so Decode can pass a whole file.
// The comparison is exact, case included.
int PhoneBookFile::DetectKind(std::string_view head)
{
    if (head.size() < kMagicSize)
        return kShortOrWrongPassword;
    const std::string_view magic = head.substr(0, kMagicSize);
    if (magic == kMagicPlain)
        return Plain;
    if (magic == kMagicScrambled)
        return Scrambled;
    if (magic == kMagicProtected)
        return Protected;
    return kUnknownMagic;
}

std::string PhoneBookFile::ExtensionOf(std::string_view path)
{
    // The folder is cut off first so that a dot in its name does not count: "/a.b/list" gives an
    // empty extension, "/a.b/list.old.qlx" gives "qlx".
    const size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

PhoneBookFile::NameFormat PhoneBookFile::FormatOfName(std::string_view path)
{
    const std::string extension = ExtensionOf(path);
    const auto is = [&](std::string_view known) { return Cp1252::equalsIgnoringCase(extension, known); };
    if (is("qlx"))
        return NameFormat::Quillon;
    if (is("sm2") || is("sms") || is("dat"))
        return NameFormat::Old;
    return NameFormat::Unknown;
}

int PhoneBookFile::DetectKindOfFile(const std::string& path)
{
    // A folder in the file's place or a read error is a file that cannot be opened, never a short one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return kCannotOpen;
    struct stat st = {};
    // Checked on the open descriptor, so the answer holds for the very file read below. O_NONBLOCK
    // keeps the open of a FIFO from waiting for a writer before it is turned down here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return kCannotOpen;
    }
    char head[kMagicSize];
    const ssize_t n = FileIo::readFully(fd, head, sizeof head);
    ::close(fd);
    // Must come before the cast below, which would turn a negative result into a huge length. A
    // short read is passed on with its real length and DetectKind reports it.
    if (n < 0)
        return kCannotOpen;
    return DetectKind(std::string_view(head, static_cast<size_t>(n)));
}

int PhoneBookFile::Encode(const std::list<Contact>& contacts, int kind, std::string_view password,
                          std::string& out)
{
    ArchiveWriter ar;
    switch (kind) {
    case Plain:
        ar.writeRaw(kMagicPlain);
        writeContacts(ar, contacts);
        break;
    case TabText:
    case CommaText: {
        // An empty list gives an empty text without even the header line, and still counts as
        // success.
        if (contacts.empty())
            break;
        const bool tab = kind == TabText;
        std::string text;
        // The header line comes from a blank contact, since the column titles do not depend on any
        // contact's data.
        Contact().WriteAsText(text, tab ? Contact::TabHeader : Contact::CommaHeader);
        text += "\r\n";
        for (const Contact& c : contacts) {
            c.WriteAsText(text, tab ? Contact::TabRow : Contact::CommaRow);
            text += "\r\n";
        }
        // The text exports are for people and their editors, not for this program to read back.
        ar.writeRaw(PeopleText::ToFile(text));
        break;
    }
    case Protected: {
        // An empty password would protect nothing: the dialogs never give one.
        if (password.empty())
            return kBadKind;
        // Written twice on purpose: the first copy stays readable so that DetectKind works without
        // the password, the second is encrypted with the contacts and lets Decode tell whether the
        // password was right.
        ar.writeRaw(kMagicProtected);
        ar.writeRaw(kMagicProtected);
        writeContacts(ar, contacts);
        std::string bytes = ar.take();
        // Fills the part after the clear magic up to whole blocks of 8 bytes. With 21 bytes, 21 %
        // 8 is 5 and 8 - 5 adds 3; with 24 bytes the inner result is 8, which the outer remainder
        // turns into 0 instead of a needless block. The reader needs no padding length, because
        // the contact count tells it where to stop.
        const size_t padding = (Blowfish::kBlockSize - (bytes.size() - kMagicSize) % Blowfish::kBlockSize) %
                               Blowfish::kBlockSize;
        bytes.append(padding, '\0');
        // Encryption starts after the first magic, and Decode skips the same five bytes.
        Blowfish(password).encrypt(reinterpret_cast<uint8_t*>(bytes.data()) + kMagicSize,
                                   bytes.size() - kMagicSize);
        out = std::move(bytes);
        return kOk;
    }
    default:
        return kBadKind;
    }
    out = ar.take();
    return kOk;
}

int PhoneBookFile::Decode(std::string_view file, int kind, std::string_view password, std::list<Contact>& out)
{
    if (kind != Plain && kind != Protected)
        return kBadKind;
    const int found = DetectKind(file);
    if (found < 0)
        return found;
    if (found != kind)
        return kOtherKind;

    if (kind == Plain) {
        ArchiveReader ar(file.substr(kMagicSize));
        return readContacts(ar, out);
    }

    // Whole blocks only: a cut ciphertext is damage, but what it holds before the cut still counts.
    const std::string_view cipher = file.substr(kMagicSize);
    // Of 27 bytes, 24 are deciphered and the last 3 left out.
    const size_t whole = cipher.size() - cipher.size() % Blowfish::kBlockSize;
    if (whole == 0)
        return kDamaged;
    std::string plain(cipher.substr(0, whole));
    Blowfish(password).decrypt(reinterpret_cast<uint8_t*>(plain.data()), plain.size());
    // With a wrong password the deciphered start does not match the inner magic, so nothing is
    // parsed and out stays untouched.
    if (std::string_view(plain).substr(0, kMagicSize) != kMagicProtected)
        return kShortOrWrongPassword;
    ArchiveReader ar(std::string_view(plain).substr(kMagicSize));
    const int result = readContacts(ar, out);
    // The counted contacts were all read, yet the leftover bytes show that the file is not as
    // Encode wrote it. The contacts remain in out.
    if (result == kOk && whole != cipher.size())
        return kDamaged;
    return result;
}

std::string PhoneBookFile::EncodeOld(const std::list<Contact>& contacts, std::string_view extension)
{
    // Accepts ".sm2" as well as "sm2".
    if (!extension.empty() && extension.front() == '.')
        extension.remove_prefix(1);
    // Has to stay alive until the last record is written, as the records take their layout from
    // the global version. Any extension but "sm2" gives version 1.
    const ArchiveVersionScope version(equalsNoCase(extension, "sm2") ? 2 : 1);
    ArchiveWriter ar;
    ar.writeCount(static_cast<uint32_t>(contacts.size()));
    for (const Contact& c : contacts)
        static_cast<const MobileNumber&>(c).Write(ar);
    return ar.take();
}

int PhoneBookFile::DecodeOld(std::string_view file, std::list<Contact>& out)
{
    ArchiveReader ar(file);
    const uint32_t count = ar.readCount();
    if (!ar.ok())
        return kDamaged;
    for (uint32_t i = 0; i < count; ++i) {
        // A layout this reader does not know would leave the stream in the middle of a record.
        ArchiveReader peek = ar;
        // Read through the copy, so ar still stands at the start of the record and number.Read
        // meets the version again.
        const uint32_t version = peek.readU32();
        if (!peek.ok() || (version != 1 && version != 2))
            return kDamaged;
        MobileNumber number;
        if (!number.Read(ar))
            return kDamaged;
        Contact contact;
        contact.AssignFrom(number);
        out.push_back(std::move(contact));
    }
    return kOk;
}

int PhoneBookFile::Write(const std::string& path, const std::list<Contact>& contacts, int kind,
                         std::string_view password)
{
    std::string bytes;
    // Encoding comes before any file access, so a refused kind or an empty password leaves an
    // existing file alone.
    const int encoded = Encode(contacts, kind, password, bytes);
    if (encoded != kOk)
        return encoded;
    if (!FileIo::writeFileAtomic(path, bytes, FileIo::Access::OwnerOnly)) {
        MessageBox::ask(PhoneBookTexts::kCannotSave, kTitleErrore, MessageBox::Icon::Error,
                        MessageBox::Buttons::Ok);
        return kCannotOpen;
    }
    return kOk;
}

int PhoneBookFile::ExportOld(const std::string& path, const std::list<Contact>& contacts,
                             std::string_view extension)
{
    const std::string bytes = EncodeOld(contacts, extension);
    return FileIo::writeFileAtomic(path, bytes, FileIo::Access::OwnerOnly) ? kOk : kCannotOpen;
}

} // namespace quillon
