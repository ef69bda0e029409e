/*
 * Runs one blocking GET through libcurl and sorts the way it ended into an outcome. fetch() sets
 * up the library once per process, uses a handle of its own for each call, and has writeBody()
 * gather the body through a Sink. The HTTP status is passed on without being judged, so a 404 is
 * still Ok.
 */
#include "myutil/httpget.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace httpget {
namespace {

struct Sink {
    std::string* body;
    std::size_t cap;
    bool tooLarge = false;
};

// Returning fewer bytes than were offered makes libcurl abort. A chunk that would pass the cap is
// dropped whole, while a body of exactly cap bytes is accepted.
size_t writeBody(char* data, size_t size, size_t nmemb, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t n = size * nmemb;
    if (sink->body->size() + n > sink->cap) {
        sink->tooLarge = true;
        return 0;  // stops the transfer
    }
    sink->body->append(data, n);
    return n;
}

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

Result fetch(const std::string& url, const Options& options) {
    globalInit();
    Result r;
    std::unique_ptr<CURL, void (*)(CURL*)> h(curl_easy_init(), curl_easy_cleanup);
    if (!h) {
        r.error = "cannot start the HTTP client";
        return r;
    }
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, curl_slist_free_all);
    for (const auto& [name, value] : options.headers) {
        curl_slist* next = curl_slist_append(headers.get(), (name + ": " + value).c_str());
        if (!next) {
            r.error = "cannot build the request headers";
            return r;
        }
        // Appending to a non-empty list returns the same head, so the old pointer is released
        // first; reset() alone would free the list just extended.
        headers.release();
        headers.reset(next);
    }
    char err[CURL_ERROR_SIZE] = {0};
    Sink sink{&r.body, options.max_bytes};
    // libcurl reads 0 as "no limit", hence the minimum of 1. The connection limit never exceeds
    // the total: 5000 with a total of 3000 becomes 3000.
    const long totalMs = std::max(1L, options.total_timeout_ms);
    CURL* c = h.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, options.protocols.c_str());
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, options.protocols.c_str());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, options.max_redirects);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, std::min(options.connect_timeout_ms, totalMs)));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, totalMs);
    // Refuses a body whose announced length is too large; the sink's cap catches those that
    // announce none.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_bytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, err);
    curl_easy_setopt(c, CURLOPT_USERAGENT, options.user_agent.c_str());
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_file.c_str());

    CURLcode code = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
    r.error = err[0] ? err : curl_easy_strerror(code);
    // The sink's flag is tested first because its abort arrives as a plain write error, which
    // would otherwise count as Failed.
    if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        r.outcome = Result::Outcome::TooLarge;
    else if (code == CURLE_OPERATION_TIMEDOUT)
        r.outcome = Result::Outcome::TimedOut;
    else if (code == CURLE_UNSUPPORTED_PROTOCOL)
        r.outcome = Result::Outcome::BadScheme;
    else if (code != CURLE_OK)
        r.outcome = Result::Outcome::Failed;
    else {
        r.outcome = Result::Outcome::Ok;
        r.error.clear();
    }
    return r;
}

}  // namespace httpget
