#include "myregex/regex_server.h"

#include <httplib.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "mycore/mySetting.h"
#include "myregex/Nodes_Tree_Antv.h"
#include "myregex/crocs_regex.h"
#include "myregex/pyliteral.h"
#include "myregex/regex_error.h"
#include "myregex/regex_json.h"

namespace fs = std::filesystem;

namespace {

// The interpreter's str.strip() view of blank text: its white-space characters.
bool isBlank(std::string_view s) {
    static const std::string_view wide[] = {"\xc2\x85", "\xc2\xa0", "\xe1\x9a\x80", "\xe2\x80\xa8", "\xe2\x80\xa9",
                                           "\xe2\x80\xaf", "\xe2\x81\x9f", "\xe3\x80\x80"};
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c == ' ' || (c >= 0x09 && c <= 0x0d) || (c >= 0x1c && c <= 0x1f)) {
            ++i;
            continue;
        }
        bool found = false;
        // U+2000 to U+200A
        if (s.substr(i, 2) == "\xe2\x80" && i + 2 < s.size() && static_cast<unsigned char>(s[i + 2]) <= 0x8a) {
            i += 3;
            continue;
        }
        for (std::string_view w : wide)
            if (s.substr(i, w.size()) == w) {
                i += w.size();
                found = true;
                break;
            }
        if (!found) return false;
    }
    return true;
}

// Header names compare without regard to case (ASCII letters only).
bool sameName(std::string_view name, std::string_view lower) {
    if (name.size() != lower.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// A request's headers for its console line; the values of the headers that
// carry credentials are masked.
std::string headersLine(const httplib::Request& req) {
    nlohmann::ordered_json h = nlohmann::ordered_json::object();
    for (const auto& [name, value] : req.headers) {
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
        h[name] = (sameName(name, "cookie") || sameName(name, "authorization") || sameName(name, "proxy-authorization"))
                      ? "***"
                      : value;
    }
    return regexjson::dumpLine(h);
}

// A request's body. Up to RegexServer::kLargeBody it is an ordinary string;
// a larger one goes into pages mapped for this request alone and unmapped
// whole when it ends, so that it leaves nothing in the serving thread's
// arena. Past kMaxBody nothing more is kept; the length is still counted.
class RequestBody {
public:
    RequestBody() = default;
    RequestBody(const RequestBody&) = delete;
    RequestBody& operator=(const RequestBody&) = delete;
    ~RequestBody() { unmap(); }

    // Room for an announced length that is not large (a false length holds
    // no more than that).
    void expect(std::uint64_t announced) {
        if (announced <= RegexServer::kLargeBody) small_.reserve(announced);
    }
    void append(const char* data, std::size_t n) {
        received_ += n;
        if (received_ > RegexServer::kMaxBody) {
            std::string().swap(small_);
            unmap();
            return;
        }
        if (!mapped_ && received_ > RegexServer::kLargeBody) map();
        if (mapped_) {
            std::memcpy(mapped_ + size_, data, n);
            size_ += n;
        } else {
            small_.append(data, n);
        }
    }
    std::string_view text() const { return mapped_ ? std::string_view(mapped_, size_) : std::string_view(small_); }
    std::uint64_t received() const { return received_; }

private:
    void map() {
        void* p = ::mmap(nullptr, RegexServer::kMaxBody, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) return;  // the string takes it, as any other
        mapped_ = static_cast<char*>(p);
        std::memcpy(mapped_, small_.data(), small_.size());
        size_ = small_.size();
        std::string().swap(small_);
    }
    void unmap() {
        if (mapped_) ::munmap(mapped_, RegexServer::kMaxBody);
        mapped_ = nullptr;
        size_ = 0;
    }

    std::string small_;
    char* mapped_ = nullptr;
    std::size_t size_ = 0;
    std::uint64_t received_ = 0;
};

const char* kJsonType = "application/json";
// The start of the last console line of a request, the answer's.
constexpr std::string_view kAnswerLine = "返回结果: ";

}  // namespace

RegexServer::RegexServer(RegexServerSetup setup, Console console)
    : setup_(std::move(setup)), console_(std::move(console)) {
    if (!console_) {
        // standard output, flushed once per request's lines (see writeLines)
        console_ = [](const std::string& line) { std::cout << line << '\n'; };
        flushStdout_ = true;
    }
    const bool english = setup_.ui_language == 1;
    writeLines(english ? "Regex Server in English\n" : "Regex Server Start\n");

    svr_ = std::make_unique<httplib::Server>();
    const std::string staticName = english ? "static_en" : "static";
    const std::string staticDir = (fs::path(setup_.templates_dir) / staticName).string();
    if (!svr_->set_mount_point("/" + staticName, staticDir))
        writeLines("Regex Server: the page folder " + staticDir + " is missing\n");

    svr_->Get("/", [this](const httplib::Request& req, httplib::Response& res) { get_index(req, res); });
    svr_->Post("/get_regex", [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& content) {
        answerGetRegex(req, res, content);
    });
    auto notAllowed = [](const httplib::Request&, httplib::Response& res) {
        res.status = 405;
        res.set_header("Allow", "POST, OPTIONS");
        res.set_content("405 Method Not Allowed: /get_regex answers POST only\n", "text/plain");
    };
    svr_->Get("/get_regex", notAllowed);
    svr_->Put("/get_regex", notAllowed);
    svr_->Patch("/get_regex", notAllowed);
    svr_->Delete("/get_regex", notAllowed);
    // Preflight requests: the grant itself is added below, for the own origin only.
    svr_->Options(".*", [this](const httplib::Request& req, httplib::Response& res) {
        res.status = 204;
        res.set_header("Allow", req.path == "/get_regex" ? "POST, OPTIONS" : "GET, HEAD, OPTIONS");
        if (req.get_header_value("Origin") == ownOrigin()) {
            res.set_header("Access-Control-Allow-Methods", "GET, HEAD, POST, OPTIONS");
            std::string asked = req.get_header_value("Access-Control-Request-Headers");
            res.set_header("Access-Control-Allow-Headers", asked.empty() ? "Content-Type" : asked);
            res.set_header("Access-Control-Max-Age", "600");
        }
    });
    svr_->set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (req.has_header("Origin") && req.get_header_value("Origin") == ownOrigin()) {
            res.set_header("Access-Control-Allow-Origin", ownOrigin());
            res.set_header("Vary", "Origin");
        }
    });
    // cpp-httplib also sets SO_REUSEPORT, with which a second server (of any
    // program of the same user) could bind the same port and take a share of
    // its connections: only SO_REUSEADDR, so a taken port fails to bind.
    svr_->set_socket_options([this](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listenFd_ = sock;
    });
    svr_->set_payload_max_length(kMaxDrained);
    // Headers and body go out in separate writes: without TCP_NODELAY each
    // answer waits for the client's delayed acknowledgement (some 40 ms).
    svr_->set_tcp_nodelay(true);
    svr_->set_read_timeout(setup_.read_timeout_seconds, 0);
    svr_->set_write_timeout(setup_.read_timeout_seconds, 0);
    svr_->set_keep_alive_timeout(kKeepAliveSeconds);
}

RegexServer::~RegexServer() { stop(); }

void RegexServer::writeLines(const std::string& lines) {
    std::lock_guard<std::mutex> lock(consoleMutex_);
    std::string line;
    std::size_t from = 0;
    while (from < lines.size()) {
        std::size_t to = lines.find('\n', from);
        if (to == std::string::npos) to = lines.size();
        line.assign(lines, from, to - from);
        console_(line);
        from = to + 1;
    }
    if (flushStdout_) std::cout.flush();
}

std::string RegexServer::ownOrigin() const { return "http://127.0.0.1:" + std::to_string(port_.load()); }

bool RegexServer::serving() const { return svr_ && svr_->is_running(); }

bool RegexServer::bind(int port) {
    if (port_ != 0 || thread_.joinable()) {
        writeLines("Regex Server: already serving on 127.0.0.1:" + std::to_string(port_) + "\n");
        return false;
    }
    if (port < 0 || port > 65535) {
        writeLines("Regex Server: " + std::to_string(port) + " is no port\n");
        return false;
    }
    int bound = port == 0 ? svr_->bind_to_any_port("127.0.0.1") : (svr_->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        writeLines("Regex Server: cannot listen on 127.0.0.1:" + std::to_string(port) + "\n");
        return false;
    }
    // cpp-httplib listens with a backlog of 5, too few for many clients
    // connecting at once (their connections would be dropped): widen it.
    if (listenFd_ >= 0) ::listen(listenFd_, SOMAXCONN);
    port_ = bound;
    return true;
}

bool RegexServer::start(int port) {
    std::lock_guard<std::mutex> lock(runMutex_);
    if (!bind(port)) return false;
    thread_ = std::thread([this] { svr_->listen_after_bind(); });
    // stop() takes effect only once the server runs: wait for it here, so that
    // a stop right after the start cannot be lost.
    for (int i = 0; i < 500 && !svr_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
}

bool RegexServer::LocalServerRun(int port) {
    {
        std::lock_guard<std::mutex> lock(runMutex_);
        if (!bind(port)) return false;
    }
    return svr_->listen_after_bind();
}

void RegexServer::stop() {
    std::lock_guard<std::mutex> lock(runMutex_);
    if (!svr_) return;
    if (port_ != 0)
        for (int i = 0; i < 500 && !svr_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    svr_->stop();
    if (thread_.joinable()) thread_.join();
    // after the pool: a serving thread may still wait for a large drawing
    stopLarge();
}

void RegexServer::get_index(const httplib::Request&, httplib::Response& res) const {
    fs::path page = fs::path(setup_.templates_dir) / (setup_.ui_language == 1 ? "index_en.html" : "index.html");
    std::ifstream in(page, std::ios::binary);
    if (!in) {
        res.status = 500;
        res.set_content("500 Internal Server Error: the page " + page.string() + " is missing\n", "text/plain");
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    res.set_content(text.str(), "text/html; charset=utf-8");
}

void RegexServer::answerGetRegex(const httplib::Request& req, httplib::Response& res,
                                 const httplib::ContentReader& content) {
    // A body over the cap is read to its end (so that the client, still
    // sending, gets the answer) but not kept.
    RequestBody body;
    const std::string length = req.get_header_value("Content-Length");
    std::uint64_t announced = 0;
    std::from_chars(length.data(), length.data() + length.size(), announced);
    body.expect(announced);
    content([&](const char* data, std::size_t n) {
        body.append(data, n);
        return true;
    });
    auto answerIt = [&] {
        std::string lines;
        nlohmann::ordered_json answer = get_regex(headersLine(req), body.text(), lines, body.received());
        writeLines(lines);
        res.status = 200;
        // The answer's line closes the console lines: its text is the body.
        const std::string_view lastLine = std::string_view(lines).substr(lines.rfind('\n', lines.size() - 2) + 1);
        if (lastLine.starts_with(kAnswerLine) && lastLine.ends_with('\n')) {
            const std::string_view text = lastLine.substr(kAnswerLine.size(), lastLine.size() - kAnswerLine.size() - 1);
            res.set_content(text.data(), text.size(), kJsonType);
        } else {
            res.set_content(regexjson::dumpLine(answer), kJsonType);
        }
    };
    if (body.received() > kLargeBody) runLarge(answerIt);
    else answerIt();
}

void RegexServer::runLarge(const std::function<void()>& job) {
    std::packaged_task<void()> task(job);
    std::future<void> done = task.get_future();
    {
        std::unique_lock<std::mutex> lock(largeMutex_);
        if (largeStopping_) {
            lock.unlock();
            job();
            return;
        }
        if (!largeThread_.joinable()) largeThread_ = std::thread([this] { largeLoop(); });
        largeJobs_.push_back(std::move(task));
    }
    largeReady_.notify_one();
    done.get();
}

void RegexServer::largeLoop() {
    for (;;) {
        std::packaged_task<void()> task;
        {
            std::unique_lock<std::mutex> lock(largeMutex_);
            largeReady_.wait(lock, [this] { return largeStopping_ || !largeJobs_.empty(); });
            if (largeJobs_.empty()) return;  // stopping, and every drawing answered
            task = std::move(largeJobs_.front());
            largeJobs_.pop_front();
        }
        task();
        // what the drawing's work freed, in the bins of every arena
        ::malloc_trim(0);
    }
}

void RegexServer::stopLarge() {
    {
        std::lock_guard<std::mutex> lock(largeMutex_);
        largeStopping_ = true;
    }
    largeReady_.notify_all();
    if (largeThread_.joinable()) largeThread_.join();
}

nlohmann::ordered_json RegexServer::get_regex(const std::string& headers, std::string_view body, std::string& lines,
                                              std::uint64_t receivedLength) {
    lines.clear();
    lines.reserve(256 + headers.size() + std::min<std::size_t>(body.size(), kMaxBody) / 4);
    lines.append(65, '-').append("\n请求信息: ").append(headers).append("\n");
    nlohmann::ordered_json answer = nlohmann::ordered_json::object();
    std::ostringstream diagnostics;  // the builder's own lines (a loop of arrows)
    try {
        const std::uint64_t length = std::max<std::uint64_t>(receivedLength, body.size());
        if (length > kMaxBody)
            throw RegexError("the drawing is " + std::to_string(length) + " bytes, more than the " +
                             std::to_string(kMaxBody >> 20) + " MiB a drawing may have");
        Nodes_Tree_Antv tree(diagnostics);
        std::string expression = tree.create_exp_from_regex_image_text(body);
        lines += diagnostics.str();
        diagnostics.str("");
        lines += "生成正则: " + expression + "\n";
        std::string pattern = Nodes_Expression_to_Regex(expression).mkregex();
        if (isBlank(pattern)) {
            answer["result"] = "bad";
            answer["value"] = "信息为空:Empty Content";
        } else {
            answer["result"] = "ok";
            answer["value"] = pattern;
        }
    } catch (const std::exception& e) {
        std::string message = dynamic_cast<const std::bad_alloc*>(&e) ? "the drawing needs more memory than there is" : e.what();
        lines += diagnostics.str();
        lines += "解释出错: " + message + "\n";
        answer = nlohmann::ordered_json::object();
        answer["result"] = "bad";
        answer["value"] = message;
    }
    lines.append(kAnswerLine).append(regexjson::dumpLine(answer)).append("\n");
    return answer;
}

int RegexServer::languageIndex(const std::string& langText) {
    std::int64_t v = 0;
    if (!pyliteral::parseInt(langText, v) || v < INT32_MIN || v > INT32_MAX)
        throw std::invalid_argument("invalid literal for int() with base 10: " + pyliteral::stringRepr(langText));
    return static_cast<int>(v);
}

std::string RegexServer::defaultTemplatesDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path beside = exe.parent_path() / "myregex" / "templates";
        if (fs::is_directory(beside, ec)) return beside.string();
    }
    return (fs::path("myregex") / "templates").string();
}

std::string regexServerUrl(int port) { return std::string(mySettingConfig::regex_Local_Url) + ":" + std::to_string(port); }

std::string regexEditorUrl(int uiLanguage, int port) {
    return regexEditorUrl(mySettingConfig::regex_Local_Server, uiLanguage, port);
}

std::string regexEditorUrl(bool localServer, int uiLanguage, int port) {
    if (localServer) return regexServerUrl(port);
    return std::string(mySettingConfig::regex_zerav_url) + (uiLanguage == 1 ? "_en" : "");
}
