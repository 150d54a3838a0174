/*
 * Keeps one login and password per provider in an ini file in the data folder, one section for
 * each provider. Saving pads and encrypts the password and stores a check computed from the plain
 * password and this machine's number. Loading reverses that and accepts the result only when the
 * recomputed check matches, so an entry written under another machine number is not returned.
 */
#include "settings/Credentials.h"

#include "common/Blowfish.h"
#include "common/IniFile.h"
#include "common/MachineId.h"
#include "common/Md5.h"

#include <algorithm>
#include <vector>

#ifndef QUILLON_PASSWORD_KEY
#error "QUILLON_PASSWORD_KEY must be set by the build"
#endif

namespace quillon {

namespace {

constexpr const char* kFileName = "passwd.ini";

const Blowfish& cipher()
{
    // Built on the first call and then shared, so the key setup runs once.
    static const Blowfish bf(QUILLON_PASSWORD_KEY);
    return bf;
}

} // namespace

Credentials::Credentials(std::string dataFolder) : m_dataFolder(std::move(dataFolder)) {}

std::string Credentials::FilePath() const
{
    return m_dataFolder + "/" + kFileName;
}

std::string Credentials::CheckOf(const std::string& password, uint32_t machine)
{
    return Md5::hexDigest(password + std::to_string(machine));
}

bool Credentials::LoadCredentials(const std::string& provider, std::string& login,
                                  std::string& password) const
{
    std::string text;
    IniFile(FilePath()).ReadText(text);

    std::string storedLogin = IniFile::StringFrom(text, provider, "login");
    if (storedLogin.empty())
        return false;
    const int length = IniFile::IntFrom(text, provider, "passwordl", 0);
    // The cipher works on whole blocks, so a missing, zero or partial length ends here before
    // decrypting.
    if (length <= 0 || length % Blowfish::kBlockSize != 0)
        return false;
    std::vector<uint8_t> bytes;
    if (!IniFile::StructFrom(text, provider, "password", bytes, static_cast<size_t>(length)))
        return false;
    cipher().decrypt(bytes.data(), bytes.size());
    std::string plain(bytes.begin(), bytes.end());
    // Cuts the padding at the first zero; without one, find gives npos, which erase would reject
    // by throwing, so min turns it into the size.
    plain.erase(std::min(plain.find('\0'), plain.size()));

    if (!IniFile::FindValue(text, provider, "check") ||
        IniFile::StringFrom(text, provider, "check") != CheckOf(plain, MachineId::number()))
        return false;
    // The outputs are assigned only after the check, so a false return leaves them untouched.
    login = std::move(storedLogin);
    password = std::move(plain);
    return true;
}

bool Credentials::SaveCredentials(const std::string& provider, const std::string& login,
                                  const std::string& password)
{
    // The password, a terminating zero and zeros up to a whole number of blocks.
    std::vector<uint8_t> bytes(password.begin(), password.end());
    bytes.push_back(0);
    // Rounds up to whole blocks: with 8-byte blocks, 8 characters and the zero make 9 bytes,
    // stored as 16.
    bytes.resize((bytes.size() + Blowfish::kBlockSize - 1) / Blowfish::kBlockSize * Blowfish::kBlockSize, 0);
    cipher().encrypt(bytes.data(), bytes.size());

    IniFile file(FilePath(), FileIo::Access::OwnerOnly);
    return file.Update([&](std::string& text) {
        IniFile::SetString(text, provider, "login", login);
        IniFile::SetStruct(text, provider, "password", bytes.data(), bytes.size());
        // This is the padded length, which LoadCredentials needs to read the bytes back.
        IniFile::SetInt(text, provider, "passwordl", static_cast<int>(bytes.size()));
        IniFile::SetString(text, provider, "check", CheckOf(password, MachineId::number()));
    });
}

bool Credentials::ForgetCredentials(const std::string& provider)
{
    IniFile(FilePath(), FileIo::Access::OwnerOnly).RemoveSection(provider);
    return true;
}

} // namespace quillon
