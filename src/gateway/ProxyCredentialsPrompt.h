#pragma once

#include <string>

namespace quillon {

// Asked when a proxy answers 407 (proxy authentication required). The program installs a dialog;
// tests install a scripted one. Without any prompt the request is given up.
class ProxyCredentialsPrompt
{
public:
    virtual ~ProxyCredentialsPrompt() = default;

    // proxy is "host:port". user and password hold the values last used (empty at first) and receive
    // the new ones. Returns true to retry the request with them, false to give it up.
    virtual bool askCredentials(const std::string& proxy, std::string& user, std::string& password) = 0;
};

} // namespace quillon
