/*
 * Runs a small HTTPS site inside the test process and signs data for it. The constructor writes a
 * fresh self-signed certificate and key into a temporary directory, starts the server from them,
 * binds a free port and serves from a second thread. Tests change the pages while that thread
 * answers from the same page store, and clients trust the site through the certificate file. The
 * signing key is independent of the server's TLS key. The destructor raises the stopping flag,
 * stops the server and joins the thread before the members are destroyed.
 */
#include "catalogue_server.h"

#include "common/page_store.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace catalogue_test {
namespace {

// Base64 gives four characters per three bytes, rounded up, and EVP_EncodeBlock adds a NUL. For a
// 32-byte key the buffer is 4 * 11 + 1 = 45 and the result is cut to 44.
std::string base64(const unsigned char* data, size_t n) {
    std::string out(4 * ((n + 2) / 3) + 1, '\0');
    int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(n));
    out.resize(static_cast<size_t>(len));
    return out;
}

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

// A self-signed certificate for 127.0.0.1, valid for a day, and its key.
void makeCertificate(const std::string& certPath, const std::string& keyPath) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    check(key, "key");
    X509* x = X509_new();
    // X.509 counts versions from zero, so 2 means version 3, which extensions require.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), static_cast<long>(std::time(nullptr)));
    // Starting an hour back tolerates clocks that differ slightly.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 86400);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(x, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is both issuer and subject; its public key must already be set, as the
    // "hash" identifier is computed from it.
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair<int, const char*>{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                              {NID_basic_constraints, "critical,CA:TRUE"},
                              {NID_subject_key_identifier, "hash"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        check(ext, "extension");
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
    }
    // Signed last, because the signature covers the fields and extensions set above.
    check(X509_sign(x, key, EVP_sha256()) > 0, "sign");
    FILE* f = std::fopen(certPath.c_str(), "w");
    check(f && PEM_write_X509(f, x), "write certificate");
    std::fclose(f);
    f = std::fopen(keyPath.c_str(), "w");
    check(f && PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr), "write key");
    std::fclose(f);
    X509_free(x);
    EVP_PKEY_free(key);
}

}  // namespace

SigningKey::SigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {
    if (!key_) throw std::runtime_error("cannot make an Ed25519 key");
}

SigningKey::~SigningKey() { EVP_PKEY_free(static_cast<EVP_PKEY*>(key_)); }

std::string SigningKey::publicKey() const {
    unsigned char raw[32];
    size_t n = sizeof raw;
    EVP_PKEY_get_raw_public_key(static_cast<EVP_PKEY*>(key_), raw, &n);
    return base64(raw, n);
}

// Ed25519 takes no separate digest, hence the null one, and signs the data in one call. The 64
// bytes become 88 characters, followed by a newline.
std::string SigningKey::sign(const std::string& data) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char sig[64];
    size_t n = sizeof sig;
    bool ok = EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(key_)) == 1 &&
              EVP_DigestSign(ctx, sig, &n, reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok) throw std::runtime_error("cannot sign");
    return base64(sig, n) + "\n";
}

// Members are destroyed in reverse order, so the directory with the certificate files goes last.
struct CatalogueServer::Impl {
    testutil::TempDir dir;
    std::string cert, key;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    // Set by the thread that destroys the server and read by handlers on the serving threads.
    std::atomic<bool> stopping{false};
    testutil::PageStore pages;
};

CatalogueServer::CatalogueServer() : impl_(std::make_unique<Impl>()) {
    Impl& s = *impl_;
    s.cert = s.dir.file("cert.pem");
    s.key = s.dir.file("key.pem");
    makeCertificate(s.cert, s.key);
    s.server = std::make_unique<httplib::SSLServer>(s.cert.c_str(), s.key.c_str());
    if (!s.server->is_valid()) throw std::runtime_error("the test HTTPS server cannot start");
    s.server->Get(".*", [&s](const httplib::Request& req, httplib::Response& res) {
        s.pages.answer(req, res, s.stopping);
    });
    // Bound before the thread starts, so url() knows the port once the constructor returns.
    s.port = s.server->bind_to_any_port("127.0.0.1");
    if (s.port <= 0) throw std::runtime_error("the test HTTPS server cannot bind");
    s.thread = std::thread([&s] { s.server->listen_after_bind(); });
    // Waits at most about a second, 200 times 5 ms, for the listening loop to start.
    for (int i = 0; i < 200 && !s.server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

CatalogueServer::~CatalogueServer() {
    // Raised before stop() so that an answer still in its delay is cut short and the join need not
    // wait for it.
    impl_->stopping = true;
    impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

std::string CatalogueServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(impl_->port) + path;
}

const std::string& CatalogueServer::caFile() const { return impl_->cert; }

void CatalogueServer::put(const std::string& path, Page page) {
    impl_->pages.put(path, testutil::ServedPage{page.status, page.body, "application/json", page.delay_ms,
                                                page.redirect_to});
}

void CatalogueServer::remove(const std::string& path) { impl_->pages.remove(path); }

int CatalogueServer::requests(const std::string& path) const { return impl_->pages.requests(path); }

}  // namespace catalogue_test
