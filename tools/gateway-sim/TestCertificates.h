#pragma once

#include <string>

namespace quillon {

// Certificates for a simulator that serves HTTPS: made on the spot with fresh EC P-256 keys, so that no
// key is ever kept in the repository. A folder gets a certificate authority (kCaFile) and a server
// certificate with its key (kServerCertFile, kServerKeyFile, the key readable by its owner only); the
// kinds other than Good are each one fault a client's verification must catch.
class TestCertificates
{
public:
    static constexpr const char* kCaFile = "ca.pem";
    static constexpr const char* kServerCertFile = "server.pem";
    static constexpr const char* kServerKeyFile = "server.key";

    enum class Kind {
        Good, // signed by the authority for IP:127.0.0.1 and DNS:localhost, valid from yesterday for 30 days
        Expired,    // as Good, but its validity ended yesterday
        WrongName,  // as Good, but for DNS:other.example only
        SelfSigned, // signed by its own key: the authority in the folder did not sign it
    };

    // Writes the three files into folder (made when missing), replacing files of an earlier call.
    static bool Make(const std::string& folder, Kind kind, std::string* error = nullptr);
};

} // namespace quillon
