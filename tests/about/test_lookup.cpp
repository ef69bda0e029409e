// The announced-link lookup against pages served on 127.0.0.1: what reaches
// the browser and the log, for good pages and for every kind of bad one.
#include <iconv.h>

#include <chrono>

#include "about_fixture.h"
#include "mymodule/getWebInfo.h"
#include "page_server.h"

using namespace abouttest;

namespace {

// The search goes on behind the inserted value, so a value that contains the key is not expanded
// again: "a" to "aa" turns "aba" into "aabaa". The key must not be empty.
std::string replaced(std::string text, const std::string& key, const std::string& value) {
    for (size_t p = text.find(key); p != std::string::npos; p = text.find(key, p + value.size()))
        text.replace(p, key.size(), value);
    return text;
}

std::string toGb2312(const std::string& utf8) {
    iconv_t cd = iconv_open("GB2312", "UTF-8");
    // iconv wants a writable input pointer, hence the copy. Twice the input size is ample room, as
    // a Chinese character takes three bytes in UTF-8 and two in GB2312.
    std::string in = utf8, out(utf8.size() * 2 + 16, '\0');
    char* ip = in.data();
    char* op = out.data();
    size_t il = in.size(), ol = out.size();
    size_t rc = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    // iconv reports -1 for a character that GB2312 lacks, so a page text with such a character
    // fails the test here instead of being served cut short.
    EXPECT_NE(rc, static_cast<size_t>(-1));
    // ol has been counted down to the bytes left unused; the rest is the converted text.
    out.resize(out.size() - ol);
    return out;
}

// The mysite of the controller pointed at the test's site for a while.
struct MakerSite {
    GuiPandasDataCreator& ctl = controller();
    std::string saved = ctl.mysite;
    // A copy of the limits as they are when this object is built. A test changes them only after
    // that, and the destructor brings them back.
    WebLimits limits = getWebInfo::limits();
    explicit MakerSite(const std::string& url) { ctl.mysite = url; }
    ~MakerSite() {
        ctl.mysite = saved;
        getWebInfo::limits() = limits;
    }
};

struct Lookup {
    std::vector<std::string> opened;
    std::string log;     // standard error: the log lines
    std::string output;  // standard output: the page and the matches
    double seconds = 0;
};

// Runs one lookup and gathers what it did. The caller must already have a Settings and a MakerSite
// alive, for the language and the address. Both output streams are captured before MyAD() starts,
// and their text is read while the captures still exist; the time covers MyAD() alone.
Lookup lookUp() {
    Lookup r;
    Browser browser;
    testutil::CaptureFd err(2), out(1);
    auto start = std::chrono::steady_clock::now();
    controller().MyAD();
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.output = out.text();
    r.log = err.text();
    r.opened = browser.opened;
    return r;
}

// A marker, not an address: the case table is written before each case has its path, so the loop
// puts the real address in its place.
const char* const kHome = "HOME";  // the maker's site itself

struct Case {
    const char* what;
    int lang;
    WebPage page;
    std::string expected;  // the address opened ({site} is the server, HOME the maker's site)
    bool logged;           // the line naming it is logged (failures are silent)
};

WebPage answer(int status, const std::string& body, int delay_ms = 0) {
    WebPage p;
    p.status = status;
    p.body = body;
    p.delay_ms = delay_ms;
    return p;
}
WebPage html(const std::string& body) { return answer(200, "<html><body>" + body + "</body></html>"); }
WebPage redirect(const std::string& to) {
    WebPage p;
    p.redirect_to = to;
    return p;
}

}  // namespace

TEST(AnnouncedLink, WhatOpensForEachPage) {
    PageServer server;
    const std::string site = server.url("");
    // The anchor stands in front of 2 MiB of blanks. The blanks alone reach the cap and the tags
    // go beyond it, so code that cut the page at the cap and used the start would open /big and
    // fail the case.
    const std::string big = "<html><body><a id=\"data.zerav_zero_0\" href=\"{site}/big\">x</a>" +
                            std::string(2u << 20, ' ') + "</body></html>";
    // Converted with {site} still in it. Both bytes of a GB2312 character have the high bit set,
    // so the later search for the ASCII placeholder cannot match inside one.
    const std::string gb = toGb2312(
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"></head>"
        "<body><p>欢迎使用数据助手</p><a id=\"data.zerav_zero_0\" href=\"{site}/gb\">最新版本</a></body></html>");
    const Case cases[] = {
        {"two announced anchors: the last in the page opens", 0,
         html("<a id=\"data.zerav_zero_0\" href=\"{site}/A\">A</a><p><a id=\"data.zerav_zero_0\" "
              "href=\"{site}/B\">B</a></p>"),
         "{site}/B", true},
        {"the version anchor beats the advert anchor before it", 1,
         html("<a id=\"data.zerav_ad_1\" href=\"{site}/ad\">ad</a><a id=\"0.3.0_1\" href=\"{site}/v\">v</a>"),
         "{site}/v", true},
        {"the advert anchor of this language; other languages' anchors ignored", 1,
         html("<a id=\"data.zerav_zero_0\" href=\"{site}/zh\">zh</a><a id=\"data.zerav_ad_1\" "
              "href=\"{site}/ad\">ad</a>"),
         "{site}/ad", true},
        {"a division carrying the id does not count", 0, html("<div id=\"data.zerav_zero_0\">x</div>"), kHome, true},
        {"no announced anchor: the home page, logged", 0, html("<p>nothing announced</p>"), kHome, true},
        {"the first choice without href: home, the later choice not tried", 0,
         html("<a id=\"data.zerav_zero_0\">x</a><a id=\"data.zerav_ad_0\" href=\"{site}/ad\">ad</a>"), kHome,
         false},
        {"a local file link is refused", 0, html("<a id=\"data.zerav_zero_0\" href=\"file:///etc/passwd\">x</a>"),
         kHome, false},
        {"a javascript link is refused", 0,
         html("<a id=\"data.zerav_zero_0\" href=\"javascript:alert(1)\">x</a>"), kHome, false},
        {"a relative link is refused", 0, html("<a id=\"data.zerav_zero_0\" href=\"/promo\">x</a>"), kHome, false},
        {"a GB2312 page is read in its own encoding", 0, answer(200, gb), "{site}/gb", true},
        {"an error page's anchors are not used (404)", 0,
         answer(404, "<a id=\"data.zerav_zero_0\" href=\"{site}/x\">x</a>"), kHome, false},
        {"an error page's anchors are not used (500)", 0,
         answer(500, "<a id=\"data.zerav_zero_0\" href=\"{site}/x\">x</a>"), kHome, false},
        {"a redirect to another web page is followed", 0, redirect("/announce"), "{site}/A",
         true},
        {"a redirect to a local file is refused", 0, redirect("file:///etc/passwd"), kHome,
         false},
        {"a page over the size cap is refused", 0, answer(200, big), kHome, false},
        {"a page slower than the time-out counts as failed", 0, answer(200, "<a id=\"data.zerav_zero_0\">", 4000),
         kHome, false},
    };
    // Shipped bounds: 5 s to connect, 10 s in all, 2 MiB of page.
    EXPECT_EQ(getWebInfo::limits().connect_timeout_ms, 5000);
    // Read before the loop, which lowers this value for its own rounds.
    EXPECT_EQ(getWebInfo::limits().total_timeout_ms, 10000);
    EXPECT_EQ(getWebInfo::limits().max_bytes, 2u << 20);

    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own path, /case1, /case2 and so on, so the address opened on a failure
        // also shows which page was asked for.
        const std::string path = "/case" + std::to_string(++n);
        WebPage page = c.page;
        page.body = replaced(page.body, "{site}", site);
        server.put(path, page);
        // The target of the redirect case, whose expected address {site}/A can only come from this
        // page.
        server.put("/announce", html(replaced("<a id=\"data.zerav_zero_0\" href=\"{site}/A\">A</a>", "{site}", site)));
        Settings s(c.lang);
        // Has to come before the time-out is lowered: it saves the limits, and at the end of the
        // round it restores them.
        MakerSite maker(server.url(path));
        getWebInfo::limits().total_timeout_ms = 1500;  // the slow page waits longer than this

        Lookup r = lookUp();
        const std::string expected = c.expected == kHome ? server.url(path) : replaced(c.expected, "{site}", site);
        // Exactly one address opens in every case; a refused or failed page leads to the maker's
        // site and not to silence.
        EXPECT_EQ(r.opened, std::vector<std::string>{expected});
        // The closing line break is part of the search, so a longer address that merely begins
        // with the expected one does not pass.
        const std::string line = "::INFO::获得广告链接为：" + expected + "\n";
        EXPECT_EQ(r.log.find(line) != std::string::npos, c.logged) << r.log;
        if (!c.logged) {
            // For a silent case the phrase may not appear with any other address either.
            EXPECT_EQ(r.log.find("获得广告链接为"), std::string::npos) << r.log;
        }
        // The slow page answers after 4 s while the limit is 1.5 s. A bound of 3.5 s leaves room
        // for a busy machine and still fails if the lookup waits for the page.
        EXPECT_LT(r.seconds, 3.5);
    }
}

TEST(AnnouncedLink, PageAndMatchesGoToStandardOutput) {
    PageServer server;
    const std::string gb = toGb2312(
        "<html><head><meta charset=\"gb2312\"></head><body><p>欢迎使用数据助手</p>"
        "<a id=\"data.zerav_zero_0\" href=\"http://127.0.0.1/gb\"><b>最新</b>版本</a></body></html>");
    // The encoding is declared in the short meta form here, the longer http-equiv form being used
    // in the table above. The expected texts are UTF-8, so they match only if the page was
    // decoded.
    server.put("/", answer(200, gb));
    Settings s(0);
    MakerSite maker(server.url("/"));
    Lookup r = lookUp();
    // The page is printed with one space for each level: html 0, body 1, p 2 and its text 3.
    EXPECT_NE(r.output.find("  <p>\n   欢迎使用数据助手\n  </p>\n"), std::string::npos) << r.output;
    // The anchor's children are listed one by one, the b element with its tags and then the bare
    // text.
    EXPECT_NE(r.output.find("查找到内容： [<b>最新</b>, 版本]\n"), std::string::npos) << r.output;
}

TEST(AnnouncedLink, UnreachableSiteOpensTheSiteAnyway) {
    Settings s(0);
    const std::string home = "http://127.0.0.1:" + std::to_string(PageServer::closedPort()) + "/";
    MakerSite maker(home);
    Lookup r = lookUp();
    EXPECT_EQ(r.opened, std::vector<std::string>{home});
    // As with a bad page, the site opens without the log line.
    EXPECT_EQ(r.log.find("获得广告链接为"), std::string::npos);
}

TEST(AnnouncedLink, EveryLookupFetchesAnew) {
    PageServer server;
    server.put("/", html("<a id=\"data.zerav_zero_0\" href=\"http://127.0.0.1/x\">x</a>"));
    Settings s(0);
    MakerSite maker(server.url("/"));
    Browser browser;
    {
        // Keeps the printed page out of the test's own output.
        testutil::CaptureFd out(1);
        auto& ctl = controller();
        // by name, as the main window's dispatch table reaches it
        ASSERT_TRUE(ctl.methods().count("MyAD"));
        ctl.methods().at("MyAD")(Selection{});
        ctl.methods().at("MyAD")(Selection{});
    }
    // Two calls make two requests, so a page kept from the first call would show up here as 1.
    EXPECT_EQ(server.requests("/"), 2);
    EXPECT_EQ(browser.opened, (std::vector<std::string>{"http://127.0.0.1/x", "http://127.0.0.1/x"}));
}

TEST(AnnouncedLink, WebAddresses) {
    struct Case {
        const char* text;
        bool web;
    } cases[] = {
        {"http://example.com/a?b=c", true}, {"HTTPS://example.com", true},       {"https://127.0.0.1:8080/", true},
        {"ftp://example.com/", false},      {"file:///etc/passwd", false},       {"javascript:alert(1)", false},
        {"/relative/path", false},          {"example.com", false},              {"", false},
        {"http://", false},                 {"mailto:someone@example.com", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isWebAddress(c.text), c.web) << c.text;
}
