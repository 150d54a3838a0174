#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace quillon {

// The simulator's accounts (login, password), shared by the gateway and the services; a service's key
// is an account's password. Safe to use from the serving threads.
class SimAccounts
{
public:
    void add(const std::string& login, const std::string& password);
    // Lines "login=password"; empty lines and lines starting with '#' or ';' are skipped.
    bool load(const std::string& path);
    bool known(const std::string& login, const std::string& password) const;
    bool knownKey(const std::string& key) const;
    std::optional<std::string> passwordOf(const std::string& login) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_accounts;
};

} // namespace quillon
