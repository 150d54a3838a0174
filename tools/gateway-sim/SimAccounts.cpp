#include "SimAccounts.h"

#include <fstream>

namespace quillon {

void SimAccounts::add(const std::string& login, const std::string& password)
{
    std::lock_guard lock(m_mutex);
    m_accounts[login] = password;
}

bool SimAccounts::load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        add(line.substr(0, eq), line.substr(eq + 1));
    }
    return true;
}

bool SimAccounts::known(const std::string& login, const std::string& password) const
{
    std::lock_guard lock(m_mutex);
    auto account = m_accounts.find(login);
    return !login.empty() && account != m_accounts.end() && account->second == password;
}

bool SimAccounts::knownKey(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    if (key.empty())
        return false;
    for (const auto& [login, password] : m_accounts)
        if (password == key)
            return true;
    return false;
}

std::optional<std::string> SimAccounts::passwordOf(const std::string& login) const
{
    std::lock_guard lock(m_mutex);
    auto account = m_accounts.find(login);
    if (account == m_accounts.end())
        return std::nullopt;
    return account->second;
}

} // namespace quillon
