// A catalogue site for tests: an HTTPS server on 127.0.0.1 with a certificate
// made for the run, serving what the test puts on it, and a throw-away Ed25519
// key pair to sign catalogues with.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "common/testutil.h"

namespace catalogue_test {

// An Ed25519 key pair made for one test program.
class SigningKey {
public:
    SigningKey();
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;
    std::string publicKey() const;                     // base64 of the raw key
    std::string sign(const std::string& data) const;  // base64 of the signature

private:
    void* key_;
};

struct Page {
    Page(int status_ = 200, std::string body_ = "", int delay = 0, std::string redirect = "")
        : status(status_), body(std::move(body_)), delay_ms(delay), redirect_to(std::move(redirect)) {}
    int status;
    std::string body;
    int delay_ms;             // before answering (cut short when the server stops)
    std::string redirect_to;  // answer with a redirect instead
};

class CatalogueServer {
public:
    CatalogueServer();  // starts serving
    ~CatalogueServer();  // stops
    CatalogueServer(const CatalogueServer&) = delete;
    CatalogueServer& operator=(const CatalogueServer&) = delete;

    std::string url(const std::string& path) const;  // https://127.0.0.1:port/path
    const std::string& caFile() const;              // the certificate to trust
    void put(const std::string& path, Page page);
    void remove(const std::string& path);
    int requests(const std::string& path) const;  // how often it was asked for

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace catalogue_test
