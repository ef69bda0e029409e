// A web site for tests: a plain HTTP server on 127.0.0.1 serving the pages
// the test puts on it.
#pragma once

#include <memory>
#include <string>

#include "common/page_store.h"

namespace abouttest {

using WebPage = testutil::ServedPage;

class PageServer {
public:
    PageServer();   // starts serving
    ~PageServer();  // stops
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    std::string url(const std::string& path) const;  // http://127.0.0.1:port/path
    void put(const std::string& path, WebPage page);
    int requests(const std::string& path) const;  // how often it was asked for

    // A port on 127.0.0.1 where nothing listens.
    static int closedPort();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace abouttest
