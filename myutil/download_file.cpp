/*
 * Fetches a catalogue over HTTPS, checks it and replaces the local file with it once its Ed25519
 * signature has been verified. downloadCatalogue runs the steps in a fixed order: address,
 * transfer, JSON shape, version, signature, write. Each failing step returns its own Outcome, and
 * since writing comes last, the earlier ones leave the local file alone. Both transfers draw on
 * one time budget, and exceptions are turned into outcomes too.
 */
#include "myutil/download_file.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "myutil/atomicfile.h"
#include "myutil/dict_save_and_load.h"
#include "myutil/httpget.h"

namespace catalogue {
namespace {

// Ample for a valid signature: 64 bytes take 88 characters in base64, plus line breaks.
constexpr std::size_t kMaxSignatureBytes = 1024;

bool startsWithHttps(const std::string& url) {
    if (url.size() < 8) return false;
    std::string head = url.substr(0, 8);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    return head == "https://";
}

// Strict base64 (standard alphabet, padding required); white space anywhere is
// skipped. False when the text is not base64.
bool decodeBase64(const std::string& text, std::string* out) {
    std::string clean;
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') clean += c;
    // Base64 comes in groups of four characters. Empty text passes and decodes to nothing; the
    // callers refuse it by its length.
    if (clean.size() % 4 != 0) return false;
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    out->clear();
    for (std::size_t i = 0; i < clean.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = clean[i + static_cast<std::size_t>(k)];
            // Two characters are the least that can carry a byte, so '=' may stand only in the
            // third or fourth place of the last group.
            if (c == '=') {
                // padding only in the last group, only at its end
                if (i + 4 != clean.size() || k < 2) return false;
                v[k] = 0;
                ++pad;
            } else {
                // Once padding has begun, no further data may follow in the group: "TQ=A" is
                // refused.
                if (pad) return false;
                v[k] = value(c);
                if (v[k] < 0) return false;
            }
        }
        // Four values of six bits make 24 bits, that is three bytes. "TWFu" has the values 19, 22,
        // 5 and 46, which join to 0x4D616E, the text "Man". "TQ==" gives 0x4D0000 with pad 2, so
        // only the first byte, "M", is kept.
        unsigned n = (static_cast<unsigned>(v[0]) << 18) | (static_cast<unsigned>(v[1]) << 12) |
                     (static_cast<unsigned>(v[2]) << 6) | static_cast<unsigned>(v[3]);
        out->push_back(static_cast<char>((n >> 16) & 0xFF));
        if (pad < 2) out->push_back(static_cast<char>((n >> 8) & 0xFF));
        if (pad < 1) out->push_back(static_cast<char>(n & 0xFF));
    }
    return true;
}

using FetchResult = httpget::Result;

FetchResult fetch(const std::string& url, long connectMs, long totalMs, std::size_t cap, const std::string& caFile) {
    httpget::Options o;
    o.protocols = "https";
    o.connect_timeout_ms = connectMs;
    o.total_timeout_ms = totalMs;
    o.max_bytes = cap;
    o.ca_file = caFile;
    return httpget::fetch(url, o);
}

using Clock = std::chrono::steady_clock;

// The steady clock does not jump when the system time is set. The result can be zero or negative
// once the budget is spent, which the caller has to check.
long remainingMs(Clock::time_point start, long totalMs) {
    auto used = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    return totalMs - static_cast<long>(used);
}

DownloadResult result(Outcome o, std::string detail) { return DownloadResult{o, std::move(detail)}; }

// A failed transfer as an outcome; nothing when the transfer succeeded.
bool transferFailed(const FetchResult& f, const std::string& what, DownloadResult* out) {
    using O = httpget::Result::Outcome;
    switch (f.outcome) {
        case O::Ok: return false;
        case O::TooLarge: *out = result(Outcome::TooLarge, what + " is larger than the size limit"); return true;
        case O::TimedOut: *out = result(Outcome::TimedOut, what + ": " + f.error); return true;
        case O::BadScheme: *out = result(Outcome::BadAddress, what + ": " + f.error); return true;
        // Leaves the switch for the general failure below it.
        case O::Failed: break;
    }
    *out = result(Outcome::FetchFailed, what + ": " + f.error);
    return true;
}

}  // namespace

bool verifySignature(const std::string& data, const std::string& signatureText, const std::string& publicKey) {
    std::string sig, key;
    // The lengths are fixed by Ed25519: 64 bytes for a signature, 32 for a raw public key. An
    // empty or malformed text fails here, before OpenSSL is involved.
    if (!decodeBase64(signatureText, &sig) || sig.size() != 64) return false;
    if (!decodeBase64(publicKey, &key) || key.size() != 32) return false;
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                                    key.size()),
        EVP_PKEY_free);
    if (!pkey) return false;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // The digest argument stays null because Ed25519 does its own hashing; OpenSSL refuses a
    // separate digest for it.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
    // Ed25519 is verified in one call over the whole data. OpenSSL answers 1 for a match and 0 or
    // a negative number otherwise, so the result must be compared with 1 and not merely tested for
    // being nonzero.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                            reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
}

DownloadResult downloadCatalogue(const std::string& versionKey, double current_version, const std::string& from_url,
                                 const std::string& to_filename, const DownloadOptions& options) {
    try {
        if (!startsWithHttps(from_url)) return result(Outcome::BadAddress, "not an https address: " + from_url);
        // The time budget starts before the first transfer, so whatever the catalogue uses is
        // missing for the signature.
        auto start = Clock::now();

        FetchResult body = fetch(from_url, options.connect_timeout_ms, options.total_timeout_ms, options.max_bytes,
                                 options.ca_file);
        DownloadResult failure;
        if (transferFailed(body, "catalogue " + from_url, &failure)) return failure;
        if (body.status != 200)
            return result(Outcome::FetchFailed, "catalogue " + from_url + ": HTTP status " + std::to_string(body.status));

        ordered_json j;
        try {
            j = ordered_json::parse(body.body);
        } catch (const ordered_json::exception& e) {
            return result(Outcome::NotCatalogue, "catalogue " + from_url + " is not JSON: " + e.what());
        }
        if (!j.is_object()) return result(Outcome::NotCatalogue, "catalogue " + from_url + " is not a JSON object");
        auto v = j.find(versionKey);
        if (v == j.end()) return result(Outcome::NotCatalogue, "catalogue " + from_url + " has no " + versionKey);
        if (!v->is_number())
            return result(Outcome::NotCatalogue, "catalogue " + from_url + ": " + versionKey + " is not a number");
        double version = v->get<double>();
        // An equal version counts as not newer: 0.3 offered against 0.3 ends here, without a
        // request for the signature. The negated form also turns down a comparison with NaN.
        if (!(version > current_version))
            return result(Outcome::NotNewer, "version " + OrderedDict_Json::dumps(*v) + " is not newer");
        // a tools catalogue without its groups would stop the next start
        if (versionKey == "ToolsMap_Version")
            for (const char* g : {"DF_Tools", "Column_Tools", "Row_Tools"})
                if (!j.contains(g) || !j[g].is_object())
                    return result(Outcome::NotCatalogue, "catalogue " + from_url + " has no group " + g);

        const std::string sigUrl = from_url + ".sig";
        // With a total of 10000 ms and 7500 ms already used, the signature gets 2500 ms.
        long left = remainingMs(start, options.total_timeout_ms);
        if (left <= 0) return result(Outcome::TimedOut, "no time left for the signature " + sigUrl);
        FetchResult sig = fetch(sigUrl, options.connect_timeout_ms, left, kMaxSignatureBytes, options.ca_file);
        // Handled ahead of transferFailed, which would report TooLarge; that outcome is meant for
        // the catalogue, while an oversized answer here cannot be a signature.
        if (sig.outcome == httpget::Result::Outcome::TooLarge) return result(Outcome::SignatureInvalid, "signature " + sigUrl + " is too large");
        if (transferFailed(sig, "signature " + sigUrl, &failure)) return failure;
        // These two statuses say that nothing is published at the address. Other error statuses
        // may be passing trouble of the server and count as a failed fetch.
        if (sig.status == 404 || sig.status == 410)
            return result(Outcome::SignatureMissing, "no signature at " + sigUrl);
        if (sig.status != 200)
            return result(Outcome::FetchFailed, "signature " + sigUrl + ": HTTP status " + std::to_string(sig.status));
        // The check covers the bytes as received, not the parsed value: writing j out again could
        // change spacing or escapes and the signature would no longer match.
        if (!verifySignature(body.body, sig.body, options.public_key))
            return result(Outcome::SignatureInvalid, "the signature at " + sigUrl + " does not verify");

        try {
            // Writes the very bytes that were verified. This has its own handler so that a full
            // disk or a missing folder is reported as WriteFailed and not as a failed fetch.
            atomicfile::writeText(to_filename, body.body);
        } catch (const std::exception& e) {
            return result(Outcome::WriteFailed, e.what());
        }
        return result(Outcome::Replaced, to_filename + " replaced by version " + OrderedDict_Json::dumps(*v));
    } catch (const std::exception& e) {
        return result(Outcome::FetchFailed, e.what());
    } catch (...) {
        return result(Outcome::FetchFailed, "unknown failure");
    }
}

}  // namespace catalogue
