// One bounded HTTP GET: the catalogue download and the page reader share it.
//
// Every request has a connection time-out, a total time-out and a cap on the
// body; the schemes allowed for the address and for every redirect are given
// by the caller, so a redirect can never lead to a local file or another
// protocol. Nothing here throws.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace httpget {

struct Options {
    std::string protocols = "https";  // allowed schemes, comma-separated ("http,https")
    long connect_timeout_ms = 5000;   // to reach the server
    long total_timeout_ms = 10000;    // for the whole transfer, redirects included
    std::size_t max_bytes = 4u << 20; // largest body accepted
    long max_redirects = 5;
    std::string user_agent = "Data.zerav";
    std::vector<std::pair<std::string, std::string>> headers;  // further request headers
    std::string ca_file;              // trusted certificates; empty: the system's
};

struct Result {
    enum class Outcome {
        Ok,          // a response arrived (any HTTP status: see `status`)
        BadScheme,   // the address or a redirect uses a scheme not allowed
        TimedOut,    // a time-out ran out
        TooLarge,    // the body is larger than the cap
        Failed,      // anything else: no connection, TLS, a malformed address
    };
    Outcome outcome = Outcome::Failed;
    long status = 0;    // the HTTP status of the last response
    std::string body;   // what arrived (cut off when the transfer failed)
    std::string error;  // the client's description of a failure (English)
    bool ok() const { return outcome == Outcome::Ok; }
};

Result fetch(const std::string& url, const Options& options);

}  // namespace httpget
