#pragma once

#include <cstdint>
#include <string>

namespace quillon {

// The stored gateway logins of one user: "passwd.ini" in the data folder, one section per provider,
// the password enciphered and bound to this machine by an MD5 check.
class Credentials
{
public:
    explicit Credentials(std::string dataFolder);

    std::string FilePath() const;

    // True, with both outputs filled, only for a complete entry whose check matches this machine;
    // otherwise the outputs are left as they were.
    bool LoadCredentials(const std::string& provider, std::string& login, std::string& password) const;
    // True when the login, the password and its length were written.
    bool SaveCredentials(const std::string& provider, const std::string& login, const std::string& password);
    bool ForgetCredentials(const std::string& provider);

    // MD5 in lower-case hex of the password followed by the machine number in decimal.
    static std::string CheckOf(const std::string& password, uint32_t machine);

private:
    std::string m_dataFolder;
};

} // namespace quillon
