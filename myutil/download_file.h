// Download of newer catalogues from the maker's site.
//
// The tools catalogue holds command templates that the program runs, so a
// downloaded catalogue replaces the local file only when its detached signature
// verifies against the public key built into the program:
//   - the signature sits beside the catalogue: its address with ".sig" appended;
//   - it is the 64-byte Ed25519 signature of the catalogue file exactly as
//     served, written in base64 (blanks and line breaks around it are ignored);
//   - the public key is the 32-byte raw Ed25519 key, in base64, given by the
//     caller with the other options.
// scripts/sign-catalogue.sh makes such a signature with the private key.
//
// Only HTTPS is spoken (redirects too), with a connection time-out, a total
// time-out for the catalogue and its signature together, and a size cap. The
// local file is replaced as a whole (temporary file, then rename) and only when
// the downloaded catalogue is newer and verified; on any failure it is left as
// it was.
#pragma once

#include <cstddef>
#include <string>

namespace catalogue {

struct DownloadOptions {
    std::string public_key;            // base64 of the raw Ed25519 public key
    long connect_timeout_ms = 5000;    // to reach the server
    long total_timeout_ms = 10000;     // for the catalogue and its signature together
    std::size_t max_bytes = 4u << 20;  // largest catalogue accepted
    std::string ca_file;               // trusted certificates; empty: the system's
};

enum class Outcome {
    Replaced,          // the local file now holds the newer catalogue
    NotNewer,          // the site's catalogue is not newer than the one in use
    BadAddress,        // not an https address
    FetchFailed,       // no connection, TLS failure, an HTTP error status
    TimedOut,          // a time-out ran out
    TooLarge,          // larger than the size cap
    NotCatalogue,      // not JSON, not an object, no version number
    SignatureMissing,  // no signature published beside the catalogue
    SignatureInvalid,  // the signature does not verify (or is no signature)
    WriteFailed,       // the local file could not be replaced
};

struct DownloadResult {
    Outcome outcome = Outcome::FetchFailed;
    std::string detail;  // what went wrong, for the log (English)
    bool replaced() const { return outcome == Outcome::Replaced; }
    bool failed() const { return outcome != Outcome::Replaced && outcome != Outcome::NotNewer; }
};

// Fetches from_url; replaces to_filename when the body is a JSON object whose
// versionKey holds a number greater than current_version and the signature at
// from_url + ".sig" verifies. Never throws.
DownloadResult downloadCatalogue(const std::string& versionKey, double current_version, const std::string& from_url,
                                 const std::string& to_filename, const DownloadOptions& options);

// Verifies a detached signature (base64 text) of data with a public key (base64
// of the raw key). False for any malformed input.
bool verifySignature(const std::string& data, const std::string& signatureText, const std::string& publicKey);

}  // namespace catalogue
