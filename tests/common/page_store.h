// The pages of a test web site and how the site answers a request for one:
// shared by the test servers (plain HTTP and HTTPS) so that each only binds,
// listens and stops. Header only: the server library is linked by the test
// programs that serve.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace testutil {

struct ServedPage {
    int status = 200;
    std::string body;
    std::string content_type = "text/html";
    int delay_ms = 0;         // before answering (cut short when the server stops)
    std::string redirect_to;  // answer with a redirect there instead
};

class PageStore {
public:
    void put(const std::string& path, ServedPage page) {
        std::lock_guard<std::mutex> lock(mu_);
        pages_[path] = std::move(page);
    }
    void remove(const std::string& path) {
        std::lock_guard<std::mutex> lock(mu_);
        pages_.erase(path);
    }
    // How often the path was asked for.
    int requests(const std::string& path) const {
        std::lock_guard<std::mutex> lock(mu_);
        auto it = counts_.find(path);
        return it == counts_.end() ? 0 : it->second;
    }

    // Answers one request (a cpp-httplib request and response): the page put
    // under its path, else 404.
    template <class Request, class Response>
    void answer(const Request& req, Response& res, const std::atomic<bool>& stopping) {
        ServedPage page;
        {
            std::lock_guard<std::mutex> lock(mu_);
            ++counts_[req.path];
            auto it = pages_.find(req.path);
            if (it == pages_.end()) {
                res.status = 404;
                res.set_content("<html><body>Not Found</body></html>", "text/html");
                return;
            }
            page = it->second;
        }
        for (int waited = 0; waited < page.delay_ms && !stopping; waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!page.redirect_to.empty()) {
            res.set_redirect(page.redirect_to);
            return;
        }
        res.status = page.status;
        res.set_content(page.body, page.content_type);
    }

private:
    mutable std::mutex mu_;
    std::map<std::string, ServedPage> pages_;
    std::map<std::string, int> counts_;
};

}  // namespace testutil
