/*
 * Runs an HTTP server on its own thread and answers GET requests from a page store that the test
 * fills and asks for request counts. The port is bound before the thread starts, so url() can name
 * it as soon as the constructor is done. The destructor raises the stop flag, stops the server and
 * joins the thread, which uses Impl until then.
 */
#include "page_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace abouttest {

struct PageServer::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::atomic<bool> stopping{false};
    testutil::PageStore pages;
};

PageServer::PageServer() : impl_(std::make_unique<Impl>()) {
    Impl& s = *impl_;
    s.server.Get(".*", [&s](const httplib::Request& req, httplib::Response& res) { s.pages.answer(req, res, s.stopping); });
    s.port = s.server.bind_to_any_port("127.0.0.1");
    if (s.port <= 0) throw std::runtime_error("the test web server cannot bind");
    s.thread = std::thread([&s] { s.server.listen_after_bind(); });
    // Waits for the server loop for at most 200 steps of 5 ms, about one second.
    for (int i = 0; i < 200 && !s.server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

PageServer::~PageServer() {
    // Set before stop(), because an answer still in progress holds a reference to this flag.
    impl_->stopping = true;
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

std::string PageServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + path;
}

void PageServer::put(const std::string& path, WebPage page) { impl_->pages.put(path, std::move(page)); }

int PageServer::requests(const std::string& path) const { return impl_->pages.requests(path); }

int PageServer::closedPort() {
    // A port the system hands out, closed again at once: nothing listens there.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    // Stays 0 when the socket, the bind or the name query fails.
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0) close(fd);
    return port;
}

}  // namespace abouttest
