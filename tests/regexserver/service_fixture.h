// The local regex service on a free port of 127.0.0.1, its console lines kept,
// and a plain socket client for requests an HTTP client would not send.
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/testutil.h"
#include "myregex/regex_server.h"

namespace svctest {

// The environment variable wins. Without it the folder is found from the running program by going
// up past the folder that holds it: a test at /b/tests/t gives /b.
inline std::string binaryDir() {
    const char* b = std::getenv("ZERAV_BINARY_DIR");
    return b ? b : std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().string();
}

inline std::string templatesDir() { return binaryDir() + "/myregex/templates"; }

// A server with its console lines.
class Service {
public:
    // Port 0 lets the system choose a free port, so the real number can be read only after the
    // start. A failed start does not throw here; a test has to look at `started` first.
    explicit Service(int lang = 0, int readTimeout = 5) {
        server = std::make_unique<RegexServer>(RegexServerSetup{lang, templatesDir(), readTimeout},
                                               [this](const std::string& line) {
                                                   // The server may report lines from a thread of its
                                                   // own while a test reads them, so each access to
                                                   // lines_ takes this lock.
                                                   std::lock_guard<std::mutex> lock(m_);
                                                   lines_.push_back(line);
                                               });
        started = server->start(0);
        port = server->port();
    }
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> lock(m_);
        // Returns a copy made under the lock, so the caller can go through it while new lines
        // arrive.
        return lines_;
    }
    void clearLines() {
        std::lock_guard<std::mutex> lock(m_);
        lines_.clear();
    }
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(20, 0);
        return c;
    }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port); }

    std::unique_ptr<RegexServer> server;
    bool started = false;
    int port = 0;

private:
    std::mutex m_;
    std::vector<std::string> lines_;
};

// A TCP connection made by hand; recvAll waits at most `seconds`.
class RawClient {
public:
    explicit RawClient(int port, const char* host = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, host, &a.sin_addr);
        // A refused connection is reported through `connected` and not by an exception, so that a
        // test can also expect it.
        connected = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would end
    // the whole test program. A partly sent request counts as false too.
    bool send(const std::string& bytes) { return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()); }
    // Reads until the server closes the connection or the time is up; closed
    // tells which.
    std::string recvAll(double seconds, bool* closed = nullptr) {
        std::string got;
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // Each receive gives up after 100 ms so that the loop can look at the clock. The total
        // wait can therefore exceed `seconds` by about that much.
        timeval tv{0, 100000};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (closed) *closed = false;
        char buf[4096];
        while (std::chrono::steady_clock::now() < end) {
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n > 0) {
                got.append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                // Both an orderly end (0 bytes) and an error such as a reset count as closed. A
                // receive that merely timed out goes round the loop again.
                if (closed) *closed = true;
                break;
            }
        }
        return got;
    }
    bool connected = false;

private:
    int fd_ = -1;
};

}  // namespace svctest
