// The local regex service: a small web service on 127.0.0.1 that serves the
// flow-chart editor page and turns each drawing the page posts into a regular
// expression with the regex builder.
//
//   GET  /                 the editor page, index.html (index_en.html when
//                          the language is English)
//   GET  /static/...       the page's files (/static_en/... in English)
//   POST /get_regex        graph JSON in; {"result": "ok"|"bad", "value": ...}
//                          out, always status 200 with a JSON content type
//   other methods on /get_regex: 405; OPTIONS anywhere: a preflight answer;
//   anything else: 404.
//
// Only the service's own origin (http://127.0.0.1:<port>) is granted
// cross-origin access. Bodies over kMaxBody answer "bad" (up to kMaxDrained,
// read and dropped; larger ones get 413); a client that stalls is cut off
// after a read time-out. Requests share nothing: each builds its
// own reader and evaluator, and no request waits on the embedded interpreter.
// Each request's console lines are written together.
//
// Memory: glibc gives each serving thread an allocator arena of its own and
// keeps the free memory at the top of a thread's arena (malloc_trim does not
// return it; only a free above a threshold that grows with the largest blocks
// freed does). A large drawing's work, spread over the pool's threads, would
// so leave tens of MB in each arena it touched. Drawings over kLargeBody are
// therefore read into pages mapped for the request alone and built one at a
// time on the service's thread for large drawings, whose arena is reused
// drawing after drawing; after each, malloc_trim gives back what the bins hold.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

namespace httplib {
class Server;
class ContentReader;
struct Request;
struct Response;
}  // namespace httplib

struct RegexServerSetup {
    int ui_language = 0;        // 1: the English page and static folder; anything else Chinese
    std::string templates_dir;  // holds index.html, index_en.html, static/ and static_en/
    int read_timeout_seconds = 5;  // a client silent this long mid-request is cut off
};

class RegexServer {
public:
    static constexpr std::size_t kMaxBody = 4u << 20;
    // A larger body is refused by the server itself (413), without reading it.
    static constexpr std::size_t kMaxDrained = 64u << 20;
    static constexpr int kKeepAliveSeconds = 2;
    // A larger body is a large drawing (see above): some 400 boxes and more.
    static constexpr std::size_t kLargeBody = 64u << 10;

    // Where each console line goes (standard output by default); called with
    // whole lines (without line breaks), never by two requests at once.
    using Console = std::function<void(const std::string&)>;

    // The set-up: writes "Regex Server in English" or "Regex Server Start".
    explicit RegexServer(RegexServerSetup setup, Console console = {});
    // Stops serving and waits for the serving thread.
    ~RegexServer();
    RegexServer(const RegexServer&) = delete;
    RegexServer& operator=(const RegexServer&) = delete;

    // Binds 127.0.0.1:port (0 picks a free port) and serves on a thread of its
    // own. False, with a console line saying so, when the port cannot be
    // bound or the service already runs.
    bool start(int port);
    // Serves on the calling thread until stop() (binding as start() does).
    bool LocalServerRun(int port = 8080);
    // Stops serving and waits for the serving thread; safe to call again.
    void stop();
    // The port served, once bound (0 before).
    int port() const { return port_; }
    bool serving() const;

    // The answer of POST /get_regex to a body, and the console lines of the
    // request (a line of hyphens, the headers, the expression, the failure,
    // the answer). No failure leaves it: every one is answered "bad".
    // receivedLength, when larger than the body, is the length of a body that
    // was too large to keep.
    static nlohmann::ordered_json get_regex(const std::string& headersLine, std::string_view body,
                                            std::string& consoleLines, std::uint64_t receivedLength = 0);

    // The language index of the set-up from the text of [Language] lang, as
    // the interpreter's int() reads it; throws std::invalid_argument.
    static int languageIndex(const std::string& langText);
    // The editor pages' folder beside the program (<program folder>/myregex/
    // templates), or ./myregex/templates when there is none.
    static std::string defaultTemplatesDir();

private:
    void get_index(const httplib::Request& req, httplib::Response& res) const;
    void answerGetRegex(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& content);
    // Runs job on the thread for large drawings (started at the first) and
    // waits for it; on the calling thread once the service is stopping.
    void runLarge(const std::function<void()>& job);
    void largeLoop();
    void stopLarge();
    bool bind(int port);
    void writeLines(const std::string& lines);
    std::string ownOrigin() const;

    RegexServerSetup setup_;
    Console console_;
    bool flushStdout_ = false;
    std::unique_ptr<httplib::Server> svr_;
    std::thread thread_;
    std::atomic<int> port_{0};
    int listenFd_ = -1;
    std::mutex consoleMutex_;
    std::mutex runMutex_;
    std::thread largeThread_;
    std::mutex largeMutex_;
    std::condition_variable largeReady_;
    std::deque<std::packaged_task<void()>> largeJobs_;
    bool largeStopping_ = false;
};

// The address at which the local service serves its editor page: the build
// setting's loopback address, ":" and the port.
std::string regexServerUrl(int port);

// The address the pattern dialogs' tool button opens: the local page when the
// service is built in (any language), else the maker's online tool, its
// English page ("_en" appended) when uiLanguage is 1.
std::string regexEditorUrl(int uiLanguage, int port);
// The same with the local-service setting given: the local page when
// localServer is true, else the online tool as above.
std::string regexEditorUrl(bool localServer, int uiLanguage, int port);
