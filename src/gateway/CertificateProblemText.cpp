#include "gateway/CertificateProblemText.h"

#include "common/StringTable.h"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

namespace quillon {

namespace {

constexpr int kExpired = 40680;
constexpr int kNotYetValid = 40681;
constexpr int kSelfSigned = 40682;
constexpr int kUnknownAuthority = 40683;
constexpr int kOtherName = 40684;
constexpr int kRevoked = 40685;
constexpr int kOther = 40686;
constexpr int kNoSecureConnection = 40687;

} // namespace

std::string CertificateProblemText::Of(int curlCode, long verifyResult, const std::string& host,
                                       const std::string& libraryWords)
{
    // libcurl checks the name itself once the chain held, and says so only in its words.
    const bool nameFailed =
        libraryWords.find("name") != std::string::npos && libraryWords.find("match") != std::string::npos;
    if (curlCode == CURLE_PEER_FAILED_VERIFICATION && nameFailed)
        return StringTable::filled(kOtherName, {host});
    switch (verifyResult) {
    case X509_V_OK:
        // The chain held; libcurl then checks the name itself.
        return curlCode == CURLE_PEER_FAILED_VERIFICATION ? StringTable::filled(kOtherName, {host})
                                                          : StringTable::text(kNoSecureConnection);
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return StringTable::text(kExpired);
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return StringTable::text(kNotYetValid);
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return StringTable::text(kSelfSigned);
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return StringTable::text(kUnknownAuthority);
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return StringTable::filled(kOtherName, {host});
    case X509_V_ERR_CERT_REVOKED:
        return StringTable::text(kRevoked);
    default:
        return StringTable::filled(kOther, {std::to_string(verifyResult)});
    }
}

bool CertificateProblemText::IsCertificateFailure(int curlCode)
{
    return curlCode == CURLE_PEER_FAILED_VERIFICATION || curlCode == CURLE_SSL_CACERT_BADFILE ||
           curlCode == CURLE_SSL_CONNECT_ERROR || curlCode == CURLE_SSL_CERTPROBLEM;
}

} // namespace quillon
