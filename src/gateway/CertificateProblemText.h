#pragma once

#include <string>

namespace quillon {

// What is wrong with a server's certificate, in the words of the user interface (Windows-1252), from
// the TLS library's verification result.
class CertificateProblemText
{
public:
    // curlCode: how the transfer ended; verifyResult: an X509_V_ERR code (0: none); host: the name the
    // certificate was checked against; libraryWords: the HTTP library's own text for the failure.
    static std::string Of(int curlCode, long verifyResult, const std::string& host,
                          const std::string& libraryWords = {});
    // The transfer ended on the peer's certificate.
    static bool IsCertificateFailure(int curlCode);
};

} // namespace quillon
