#include "TestCertificates.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

namespace quillon {

namespace {

constexpr long kDay = 24L * 60 * 60;

struct KeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree
{
    void operator()(X509* cert) const { X509_free(cert); }
};
struct BioFree
{
    void operator()(BIO* bio) const { BIO_free_all(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

// The first OpenSSL error queued, with what was being done; the queue is emptied.
bool fail(std::string* error, const std::string& what)
{
    if (error) {
        *error = what;
        if (unsigned long code = ERR_get_error()) {
            char text[256];
            ERR_error_string_n(code, text, sizeof text);
            *error += ": ";
            *error += text;
        }
    }
    ERR_clear_error();
    return false;
}

bool addExtension(X509* cert, X509V3_CTX* ctx, int nid, const char* value)
{
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, ctx, nid, value);
    if (!extension)
        return false;
    const bool added = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

struct Profile
{
    std::string commonName;
    bool authority = false;
    std::string altNames; // subjectAltName, empty for none
    long notBefore = 0;   // seconds from now
    long notAfter = 0;
};

// A certificate for key, signed by issuerKey under issuer's name (itself when issuer is null).
Cert makeCertificate(const Profile& profile, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey)
{
    Cert cert(X509_new());
    if (!cert || X509_set_version(cert.get(), 2) != 1)
        return nullptr;
    // A random positive serial: two runs never hand a client two different certificates with one number.
    std::unique_ptr<BIGNUM, decltype(&BN_free)> serial(BN_new(), BN_free);
    if (!serial || BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
        !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())))
        return nullptr;
    if (!X509_gmtime_adj(X509_getm_notBefore(cert.get()), profile.notBefore) ||
        !X509_gmtime_adj(X509_getm_notAfter(cert.get()), profile.notAfter))
        return nullptr;
    X509_NAME* subject = X509_get_subject_name(cert.get());
    if (X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("Quillon gateway-sim"), -1, -1,
                                   0) != 1 ||
        X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(profile.commonName.c_str()), -1, -1,
                                   0) != 1)
        return nullptr;
    X509* signer = issuer ? issuer : cert.get();
    if (X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) != 1 ||
        X509_set_pubkey(cert.get(), key) != 1)
        return nullptr;

    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, signer, cert.get(), nullptr, nullptr, 0);
    bool ok = addExtension(cert.get(), &ctx, NID_subject_key_identifier, "hash");
    if (profile.authority) {
        ok = ok && addExtension(cert.get(), &ctx, NID_basic_constraints, "critical,CA:TRUE") &&
             addExtension(cert.get(), &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ok = ok && addExtension(cert.get(), &ctx, NID_basic_constraints, "critical,CA:FALSE") &&
             addExtension(cert.get(), &ctx, NID_key_usage, "critical,digitalSignature") &&
             addExtension(cert.get(), &ctx, NID_ext_key_usage, "serverAuth");
        if (issuer)
            ok = ok && addExtension(cert.get(), &ctx, NID_authority_key_identifier, "keyid:always");
    }
    if (!profile.altNames.empty())
        ok = ok && addExtension(cert.get(), &ctx, NID_subject_alt_name, profile.altNames.c_str());
    if (!ok || X509_sign(cert.get(), issuerKey, EVP_sha256()) <= 0)
        return nullptr;
    return cert;
}

bool writeCertificate(const std::string& path, X509* cert, std::string* error)
{
    Bio out(BIO_new_file(path.c_str(), "wb"));
    if (!out || PEM_write_bio_X509(out.get(), cert) != 1 || BIO_flush(out.get()) != 1)
        return fail(error, "cannot write " + path);
    return true;
}

bool writeKey(const std::string& path, EVP_PKEY* key, std::string* error)
{
    // Created for its owner only, and narrowed when an older file was wider.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (error)
            *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    if (::fchmod(fd, 0600) != 0) {
        if (error)
            *error = "cannot restrict " + path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    Bio out(BIO_new_fd(fd, BIO_CLOSE));
    if (!out) {
        ::close(fd);
        return fail(error, "cannot write " + path);
    }
    if (PEM_write_bio_PrivateKey(out.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        BIO_flush(out.get()) != 1)
        return fail(error, "cannot write " + path);
    return true;
}

} // namespace

bool TestCertificates::Make(const std::string& folder, Kind kind, std::string* error)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        if (error)
            *error = "cannot make " + folder + ": " + ec.message();
        return false;
    }
    ERR_clear_error();

    Key caKey(EVP_EC_gen("P-256"));
    Key serverKey(EVP_EC_gen("P-256"));
    if (!caKey || !serverKey)
        return fail(error, "cannot make a key");

    Profile ca;
    ca.commonName = "Quillon gateway-sim test authority";
    ca.authority = true;
    ca.notBefore = -kDay;
    ca.notAfter = 30 * kDay;
    Cert caCert = makeCertificate(ca, caKey.get(), nullptr, caKey.get());
    if (!caCert)
        return fail(error, "cannot make the authority's certificate");

    Profile server;
    server.commonName = "localhost";
    server.altNames = "IP:127.0.0.1,DNS:localhost";
    server.notBefore = -kDay;
    server.notAfter = 30 * kDay;
    X509* issuer = caCert.get();
    EVP_PKEY* issuerKey = caKey.get();
    switch (kind) {
    case Kind::Good:
        break;
    case Kind::Expired:
        server.notBefore = -31 * kDay;
        server.notAfter = -kDay;
        break;
    case Kind::WrongName:
        server.commonName = "other.example";
        server.altNames = "DNS:other.example";
        break;
    case Kind::SelfSigned:
        issuer = nullptr;
        issuerKey = serverKey.get();
        break;
    }
    Cert serverCert = makeCertificate(server, serverKey.get(), issuer, issuerKey);
    if (!serverCert)
        return fail(error, "cannot make the server's certificate");

    const std::filesystem::path dir(folder);
    return writeCertificate((dir / kCaFile).string(), caCert.get(), error) &&
           writeKey((dir / kServerKeyFile).string(), serverKey.get(), error) &&
           writeCertificate((dir / kServerCertFile).string(), serverCert.get(), error);
}

} // namespace quillon
