// The local regex service over HTTP: the answers of /get_regex, the console
// lines, the pages by language, methods and paths, the cross-origin grant,
// the loopback-only socket, and clients that misbehave.
#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "common/regex_drawings.h"
#include "service_fixture.h"

namespace {

using rxtest::box;
using rxtest::drawing;
using rxtest::edge;
using svctest::RawClient;
using rxtest::ojson;
using svctest::Service;

const std::string kEmpty = "信息为空:Empty Content";

// What one request brought back. A status of 0 means that no response arrived, and body is then
// still null. When raw is not JSON, body is a discarded value, for which is_object() is false.
struct Answer {
    int status = 0;
    std::string contentType;
    ojson body;
    std::string raw;
};

Answer post(const Service& s, const std::string& body, const std::string& type = "application/json",
            const httplib::Headers& headers = {}) {
    auto r = s.client().Post("/get_regex", headers, body, type);
    Answer a;
    if (!r) return a;
    a.status = r->status;
    a.contentType = r->get_header_value("Content-Type");
    a.raw = r->body;
    // The last argument turns parse exceptions off, so a malformed answer reaches the assertions
    // of the test, which can print the raw text.
    a.body = ojson::parse(r->body, nullptr, false);
    return a;
}

// A refusal is still HTTP 200 with a JSON object; only "result" separates "ok" from "bad". The
// cases share one service and run in order, so a refusal that upset it would show in a later case,
// at the latest in the last one, which repeats the first.
TEST(GetRegex, AnswersOfEachKind) {
    Service s;
    ASSERT_TRUE(s.started);
    const std::string worked = rxtest::workedExample().dump();
    const std::string ideographicSpace = "\u3000";
    // The text alone is kMaxBody bytes long, so the JSON around it takes the body over the cap
    // whatever its exact length.
    std::string tooLarge = drawing({box("t", "String", std::string(RegexServer::kMaxBody, 'x'))}).dump();
    // Byte positions in the messages count from 0: twelve bytes, {"cells": [" with its blank,
    // stand before \xff, so the first bad byte is byte 12.
    struct Case {
        const char* name;
        std::string body;
        std::string type;
        const char* result;
        std::string value;    // the whole value, or
        std::string contains; // a part of it
    } cases[] = {
        {"the worked example", worked, "application/json", "ok", "^ab$", ""},
        {"blanks around the pattern are kept",
         drawing({box("t", "String", ideographicSpace + "a" + ideographicSpace)}).dump(), "application/json", "ok",
         ideographicSpace + "a" + ideographicSpace, ""},
        {"an empty drawing", drawing({}).dump(), "application/json", "bad", kEmpty, ""},
        {"a pattern of blanks only", drawing({box("t", "String", ideographicSpace)}).dump(), "application/json", "bad", kEmpty, ""},
        {"not JSON", "{\"cells\": [", "application/json", "bad", "", "parse error"},
        {"no cells", "{}", "application/json", "bad", "", "has no member 'cells'"},
        {"JSON sent as plain text", worked, "text/plain", "ok", "^ab$", ""},
        {"JSON sent as a form", worked, "application/x-www-form-urlencoded", "ok", "^ab$", ""},
        {"an empty body", "", "application/json", "bad", "", "unexpected end of input"},
        {"bytes that are not UTF-8", "{\"cells\": [\"\xff\xfe\"]}", "application/json", "bad", "", "not UTF-8 (byte 12)"},
        {"a body over the cap", tooLarge, "application/json", "bad", "", "more than the 4 MiB a drawing may have"},
        {"a drawing the builder refuses", drawing({box("a", "String", "a"), edge("a", "q")}).dump(), "application/json", "bad",
         "", "an arrow names 'q'"},
        {"a pattern class refusing its members", drawing({box("w", "Word", "x")}).dump(), "application/json", "bad", "",
         "Word takes no members"},
        {"and the service goes on", worked, "application/json", "ok", "^ab$", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer a = post(s, c.body, c.type);
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.contentType, "application/json");
        ASSERT_TRUE(a.body.is_object()) << a.raw;
        std::vector<std::string> keys;
        // Collecting the names and comparing the whole list also fails on an additional member,
        // which looking up the two expected ones would miss.
        for (auto& [k, v] : a.body.items()) keys.push_back(k);
        EXPECT_EQ(keys, (std::vector<std::string>{"result", "value"}));
        EXPECT_EQ(a.body["result"], c.result);
        // The value is compared whole unless the case gives only a part. The part is used for
        // messages whose full wording the test leaves open.
        if (!c.value.empty() || c.contains.empty()) EXPECT_EQ(a.body["value"], c.value);
        else EXPECT_NE(a.body["value"].get<std::string>().find(c.contains), std::string::npos) << a.body["value"];
    }
}

// The builder's hostile drawings, posted: each answered "bad" with what is
// wrong, quickly, and the service goes on.
TEST(GetRegex, HostileDrawingsOverHttp) {
    Service s;
    // The 300 arrays stand inside the "cells" array of the outer object, so the nesting is 302
    // levels, well past the limit of 128 named in the answer.
    std::string deepJson = "{\"cells\": [" + std::string(300, '[') + std::string(300, ']') + "]}";
    // The first two cases have the same shape but meet different limits: with 100000 parents the
    // body is refused for its size, while 9999 fit under the cap and are refused for their depth.
    // An empty "says" marks a drawing that has to be accepted.
    struct Case {
        const char* name;
        std::string body;
        const char* says;
    } cases[] = {
        {"100,000 nested parents (over the cap)", rxtest::nestedParents(100000).dump(), "more than the 4 MiB"},
        {"10,000 nested parents", rxtest::nestedParents(9999).dump(), "deeper than 256 levels"},
        {"shared boxes inside shared boxes", rxtest::doublingShares(40).dump(), "visit more than"},
        {"JSON nested 600 levels", deepJson, "deeper than 128 levels"},
        {"a cycle of boxes",
         drawing({box("x", "String", "x"), box("g", "Group"), box("b", "String", "b", nullptr, "g"), edge("x", "g"), edge("b", "g")}).dump(),
         "contain each other"},
        {"NUL and a character beyond the basic plane", drawing({box("t", "String", std::string("a\0\xF0\x9F\x98\x80", 6))}).dump(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto start = std::chrono::steady_clock::now();
        Answer a = post(s, c.body);
        // The time covers the whole round trip, so a limit that is noticed only after the costly
        // work fails here even when its message is right.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        EXPECT_EQ(a.status, 200);
        if (*c.says) {
            EXPECT_EQ(a.body["result"], "bad");
            EXPECT_NE(a.body["value"].get<std::string>().find(c.says), std::string::npos) << a.body["value"];
        } else {
            EXPECT_EQ(a.body["result"], "ok");
            // The length 6 is given because a string made from the bare literal would end at the
            // NUL: one byte for the letter, one for the NUL and four for the character in UTF-8.
            // All six have to come back unchanged.
            EXPECT_EQ(a.body["value"], std::string("a\0\xF0\x9F\x98\x80", 6));
        }
    }
    EXPECT_EQ(post(s, rxtest::workedExample().dump()).body["value"], "^ab$");
}

TEST(Console, LinesOfARequestInOrderWithCredentialsMasked) {
    Service s;
    // Starting the service already wrote lines. They are dropped so that the indexes below count
    // from this request.
    s.clearLines();
    // The first three values are to be masked. X-Trace is the counterpart: it has to stay
    // readable, so masking every header would fail too.
    httplib::Headers secret = {{"Cookie", "session=s3cr3t"}, {"Authorization", "Bearer s3cr3t"},
                               {"Proxy-Authorization", "Basic s3cr3t"}, {"X-Trace", "visible"}};
    Answer a = post(s, drawing({box("w", "Word", "x")}).dump(), "application/json", secret);
    ASSERT_EQ(a.body["result"], "bad");
    std::vector<std::string> lines = s.lines();
    // The lines are the rule, the headers, the expression, the error and the result. Word refuses
    // its member only after the expression was printed, which is why both the expression and the
    // error appear.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], std::string(65, '-'));
    // rfind with position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(lines[1].rfind("请求信息: {", 0), 0u) << lines[1];
    // The three credentials share one secret, so a single search finds a leak from whichever
    // header it came.
    EXPECT_EQ(lines[1].find("s3cr3t"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("\"Cookie\":\"***\""), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("\"Authorization\":\"***\""), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("\"Proxy-Authorization\":\"***\""), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("\"X-Trace\":\"visible\""), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "生成正则: Any(Word('x',))");
    // The console and the client have to be told the same error, hence the comparison with the
    // decoded value; the result line below is compared with the raw body, byte for byte.
    EXPECT_EQ(lines[3], "解释出错: " + a.body["value"].get<std::string>());
    EXPECT_EQ(lines[4], "返回结果: " + a.raw);

    // a failure before the expression: no expression line
    s.clearLines();
    post(s, "nonsense");
    lines = s.lines();
    // The body fails as JSON, so the error follows the headers directly at index 2 and the result
    // closes the four lines.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].rfind("解释出错: ", 0), 0u);

    // a loop of arrows: the builder's own line stands inside the request's lines
    s.clearLines();
    post(s, drawing({box("a", "String", "a"), box("b", "String", "b"), edge("a", "b"), edge("b", "a")}).dump());
    lines = s.lines();
    ASSERT_EQ(lines.size(), 5u);
    // The loop is reported but is no error: the second arrow is ignored, the two texts are still
    // joined to "ab", and no error line is written.
    EXPECT_EQ(lines[2], "mergeTwoList出现回路，不做操作。");
    EXPECT_EQ(lines[3], "生成正则: Any(Pattern('a','b'))");
    EXPECT_EQ(lines[4], "返回结果: {\"result\":\"ok\",\"value\":\"ab\"}");
}

TEST(Pages, LanguageChoosesThePageAndTheStaticFolder) {
    std::string zh = testutil::readFile(svctest::templatesDir() + "/index.html");
    std::string en = testutil::readFile(svctest::templatesDir() + "/index_en.html");
    ASSERT_FALSE(zh.empty());
    // If both pages were alike, the comparisons below could not tell which of them was served.
    ASSERT_NE(zh, en);
    // page refers to zh or en above and copies neither, so both have to outlive the table.
    // Language 2 gives the same banner, page and folder as 0. Each case also asks for a file of
    // the other folder, which must not be reachable.
    struct Case {
        int lang;
        const char* banner;
        const std::string& page;
        const char* served;
        const char* missing;
    } cases[] = {{0, "Regex Server Start", zh, "/static/editor.js", "/static_en/editor.js"},
                 {1, "Regex Server in English", en, "/static_en/editor.js", "/static/editor.js"},
                 {2, "Regex Server Start", zh, "/static/x6.min.js", "/static_en/x6.min.js"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        Service s(c.lang);
        ASSERT_FALSE(s.lines().empty());
        EXPECT_EQ(s.lines().front(), c.banner);
        auto page = s.client().Get("/");
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
        EXPECT_EQ(page->body, c.page);
        EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
        EXPECT_EQ(s.client().Get(c.served)->status, 200);
        EXPECT_EQ(s.client().Get(c.missing)->status, 404);
    }
    // a missing page is the server's error
    testutil::TempDir empty;
    // Port 0 lets the system choose a free port, which port() then tells. The server is declared
    // after the empty folder and is therefore destroyed before the folder is.
    RegexServer bare(RegexServerSetup{0, empty.str()}, [](const std::string&) {});
    ASSERT_TRUE(bare.start(0));
    httplib::Client c("127.0.0.1", bare.port());
    EXPECT_EQ(c.Get("/")->status, 500);
}

TEST(Routes, MethodsAndPaths) {
    Service s;
    auto c = s.client();
    auto get = c.Get("/get_regex");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 405);
    // The Allow header has to list what the path accepts; OPTIONS belongs there because browsers
    // send it as the preflight of a cross-origin POST.
    EXPECT_EQ(get->get_header_value("Allow"), "POST, OPTIONS");
    EXPECT_EQ(c.Put("/get_regex", "{}", "application/json")->status, 405);
    EXPECT_EQ(c.Delete("/get_regex")->status, 405);
    EXPECT_EQ(c.Patch("/get_regex", "{}", "application/json")->status, 405);
    EXPECT_EQ(c.Get("/nothing/here")->status, 404);
    EXPECT_EQ(c.Post("/elsewhere", "{}", "application/json")->status, 404);
    // The path climbs out of the static folder and gets the same 404 as an unknown one.
    EXPECT_EQ(c.Get("/static/../../CMakeCache.txt")->status, 404);
}

TEST(Cors, OnlyTheOwnOriginIsGranted) {
    Service s;
    auto c = s.client();
    const std::string body = rxtest::workedExample().dump();
    // Origins are compared as whole texts of scheme, host and port. So localhost is refused
    // although it usually names the same machine, and so is the neighbouring port. "null" is what
    // browsers send for pages without an origin of their own.
    struct Case {
        std::string origin;
        bool granted;
    } cases[] = {{s.origin(), true},
                 {"http://evil.example", false},
                 {"http://localhost:" + std::to_string(s.port), false},
                 {"http://127.0.0.1:" + std::to_string(s.port + 1), false},
                 {"null", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.origin);
        auto r = c.Post("/get_regex", {{"Origin", k.origin}}, body, "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        // A foreign origin still gets its 200; what it lacks is the grant, without which a browser
        // withholds the answer from the page. A missing header reads as the empty text here.
        EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), k.granted ? s.origin() : "");
        // The preflight a browser sends before a cross-origin POST of JSON. It is answered 204 in
        // both cases, and only the grant headers differ.
        auto pre = c.Options("/get_regex", {{"Origin", k.origin},
                                            {"Access-Control-Request-Method", "POST"},
                                            {"Access-Control-Request-Headers", "content-type"}});
        ASSERT_TRUE(pre);
        EXPECT_EQ(pre->status, 204);
        EXPECT_EQ(pre->get_header_value("Access-Control-Allow-Origin"), k.granted ? s.origin() : "");
        EXPECT_EQ(pre->get_header_value("Access-Control-Allow-Headers"), k.granted ? "content-type" : "");
        EXPECT_EQ(pre->get_header_value("Access-Control-Allow-Methods").find("POST") != std::string::npos, k.granted);
    }
}

// The listening socket of a port, as the kernel lists it.
std::vector<std::string> listeningAddresses(int port) {
    std::vector<std::string> found;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        // The first line of each table holds the column titles.
        std::getline(in, line);
        char hexPort[8];
        // The kernel writes ports as four upper-case hexadecimal digits: 8080 is listed as 1F90.
        std::snprintf(hexPort, sizeof hexPort, "%04X", port);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            // State 0A is a listening socket; connections already made on the same port have other
            // states and are passed over. The local field is address:port, so "0100007F:1F90"
            // yields "0100007F".
            if (state == "0A" && local.substr(local.find(':') + 1) == hexPort) found.push_back(local.substr(0, local.find(':')));
        }
    }
    return found;
}

TEST(Listening, OnTheLoopbackAddressOnly) {
    Service s;
    EXPECT_EQ(listeningAddresses(s.port), std::vector<std::string>{"0100007F"});
    EXPECT_TRUE(RawClient(s.port, "127.0.0.1").connected);
    EXPECT_FALSE(RawClient(s.port, "127.0.0.2").connected);
    // a port already taken ends only the service, with a line saying so
    std::vector<std::string> lines;
    RegexServer second(RegexServerSetup{0, svctest::templatesDir()}, [&](const std::string& l) { lines.push_back(l); });
    EXPECT_FALSE(second.start(s.port));
    EXPECT_EQ(lines.back(), "Regex Server: cannot listen on 127.0.0.1:" + std::to_string(s.port));
    EXPECT_EQ(post(s, rxtest::workedExample().dump()).body["value"], "^ab$");
}

TEST(Robustness, BrokenAndStalledClientsDoNotStopServing) {
    Service s(0, 1);
    const std::string worked = rxtest::workedExample().dump();
    auto start = std::chrono::steady_clock::now();
    // a request that never finishes its headers, and one that never sends the
    // body it announced: each connection is cut off after the read time-out
    RawClient stalledHeaders(s.port), shortBody(s.port);
    ASSERT_TRUE(stalledHeaders.send("POST /get_regex HTTP/1.1\r\nHost: x\r\nContent-Ty"));
    // Nine of the 100 announced bytes are sent, so the server is left waiting for 91 more.
    ASSERT_TRUE(shortBody.send("POST /get_regex HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                               "Content-Length: 100\r\n\r\n{\"cells\":"));
    // meanwhile many clients at once are answered
    std::vector<std::thread> clients;
    std::atomic<int> ok{0};
    // Guards failures, which the threads append to. After the joins it is read without the lock.
    std::mutex m;
    std::vector<std::string> failures;
    for (int t = 0; t < 32; ++t)
        clients.emplace_back([&] {
            auto c = s.client();
            for (int i = 0; i < 10; ++i) {
                auto r = c.Post("/get_regex", worked, "application/json");
                if (r && r->status == 200 && r->body == "{\"result\":\"ok\",\"value\":\"^ab$\"}") {
                    ++ok;
                } else {
                    std::lock_guard<std::mutex> lock(m);
                    failures.push_back(r ? std::to_string(r->status) + " " + r->body : httplib::to_string(r.error()));
                }
            }
        });
    for (auto& t : clients) t.join();
    // 32 threads with 10 requests each make 320 answers.
    EXPECT_EQ(ok, 320) << (failures.empty() ? "" : failures.front());
    bool closed = false;
    std::string cut = stalledHeaders.recvAll(5, &closed);
    EXPECT_TRUE(closed);
    // The service may close silently or send an error first; only a success would be wrong, since
    // the request was never complete.
    EXPECT_EQ(cut.find("200 OK"), std::string::npos) << cut;
    std::string late = shortBody.recvAll(5, &closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(late.find("\"ok\""), std::string::npos) << late;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    // a body shorter than its length cannot be told from a slow one; a longer
    // one leaves bytes that are no request, and the connection is closed
    RawClient longBody(s.port);
    // {"cells":[]} is exactly the 12 bytes announced. It is answered as an empty drawing, and
    // "garbage" is then read as the start of the next request.
    ASSERT_TRUE(longBody.send("POST /get_regex HTTP/1.1\r\nHost: x\r\nContent-Length: 12\r\n\r\n{\"cells\":[]}garbage\r\n\r\n"));
    std::string first = longBody.recvAll(3, &closed);
    EXPECT_NE(first.find(kEmpty), std::string::npos) << first;
    EXPECT_TRUE(closed);
    EXPECT_EQ(post(s, worked).body["value"], "^ab$");
}

// A chain of n text boxes "x0", "x1", ...: its pattern is their texts in order.
std::pair<std::string, std::string> textChain(int n) {
    ojson d = drawing({});
    std::string pattern;
    for (int i = 0; i < n; ++i) {
        d["cells"].push_back(box("b" + std::to_string(i), "String", "x" + std::to_string(i)));
        // The expected pattern grows with the boxes, and the arrows below link each box to the
        // next: n = 3 gives arrows b0 to b1 and b1 to b2, and the pattern "x0x1x2".
        pattern += "x" + std::to_string(i);
    }
    for (int i = 1; i < n; ++i) d["cells"].push_back(edge("b" + std::to_string(i - 1), "b" + std::to_string(i)));
    // The request body and the exact text of its answer, so callers can compare responses without
    // parsing them.
    return {d.dump(), ojson({{"result", "ok"}, {"value", pattern}}).dump()};
}

// Large drawings are read into pages of their own and built one at a time on
// a thread of their own: several at once, one of them sent in pieces without
// a length, each get their own answer while small ones are answered beside
// them; a stop while some are under way waits for them and ends.
TEST(LargeDrawings, SeveralAtOnceAreEachAnsweredAndAStopEndsThem) {
    auto s = std::make_unique<Service>();
    ASSERT_TRUE(s->started);
    std::vector<std::pair<std::string, std::string>> large = {textChain(500), textChain(2500), textChain(9000)};
    ASSERT_GT(large[0].first.size(), RegexServer::kLargeBody);
    ASSERT_LT(large[0].first.size(), 2 * RegexServer::kLargeBody);  // crosses the size during its reading
    std::mutex m;
    std::vector<std::string> wrong;
    // Called from many threads at once. A right answer returns before the lock; a wrong one is cut
    // to 200 characters, because the answers for long chains are large.
    auto check = [&](const char* what, const httplib::Result& r, const std::string& expected) {
        if (r && r->status == 200 && r->body == expected) return;
        std::lock_guard<std::mutex> lock(m);
        wrong.push_back(std::string(what) + ": " + (r ? std::to_string(r->status) + " " + r->body.substr(0, 200) : httplib::to_string(r.error())));
    };
    std::vector<std::thread> clients;
    // t is captured by value because the loop changes it while the threads run; the rest is shared
    // by reference and outlives the joins.
    for (int t = 0; t < 6; ++t)
        clients.emplace_back([&, t] {
            auto c = s->client();
            for (int i = 0; i < 2; ++i) {
                // Each thread starts at another size and moves on by one: thread 2 sends the
                // largest and then the smallest. Over 6 threads and 2 rounds each size is sent
                // four times.
                const auto& [body, expected] = large[(t + i) % large.size()];
                check("large", c.Post("/get_regex", body, "application/json"), expected);
            }
        });
    clients.emplace_back([&] {
        const auto& [body, expected] = large[1];
        // Without a length the client sends the body in chunks. offset is the number of bytes
        // already sent, and done() ends the body once they reach its size.
        auto sendInPieces = [&body](std::size_t offset, httplib::DataSink& sink) {
            if (offset < body.size()) sink.write(body.data() + offset, std::min<std::size_t>(3000, body.size() - offset));
            else sink.done();
            return true;
        };
        check("sent in pieces", s->client().Post("/get_regex", sendInPieces, "application/json"), expected);
    });
    clients.emplace_back([&] {
        auto c = s->client();
        for (int i = 0; i < 50; ++i) check("small", c.Post("/get_regex", rxtest::workedExample().dump(), "application/json"),
                                           "{\"result\":\"ok\",\"value\":\"^ab$\"}");
    });
    for (auto& t : clients) t.join();
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, the first: " << wrong.front();

    // a stop while large drawings are under way and waiting: each is answered
    // in full or its connection closed
    wrong.clear();
    // The joined threads have to leave the list, since joining one a second time in the loop below
    // would throw.
    clients.clear();
    for (int t = 0; t < 4; ++t)
        clients.emplace_back([&] {
            auto r = s->client().Post("/get_regex", large[2].first, "application/json");
            // A failed result is accepted, as the stop may close the connection. An answer that
            // does arrive has to be whole and right.
            if (r) check("during the stop", r, large[2].second);
        });
    // Gives the requests time to reach the service, so that the stop meets work in progress.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto start = std::chrono::steady_clock::now();
    s->server->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(s->server->serving());
    // The threads use s, so they are joined before it is reset.
    for (auto& t : clients) t.join();
    EXPECT_TRUE(wrong.empty()) << wrong.front();
    s.reset();
}

TEST(Lifecycle, StopEndsServingAndJoinsWhileClientsHangOn) {
    auto s = std::make_unique<Service>(0, 1);
    // Three kinds of open connection face the stop: one that sends nothing, one whose headers are
    // unfinished, and below one kept open after a complete answer.
    RawClient idle(s->port), stalled(s->port);
    ASSERT_TRUE(stalled.send("GET / HTTP/1.1\r\n"));
    auto keepAlive = s->client();
    keepAlive.set_keep_alive(true);
    ASSERT_TRUE(keepAlive.Get("/"));
    const int port = s->port;
    auto start = std::chrono::steady_clock::now();
    s->server->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_FALSE(s->server->serving());
    // The port no longer accepts connections, so the listening socket itself is closed, not just
    // the serving loop ended.
    EXPECT_FALSE(RawClient(port).connected);
    s->server->stop();  // again: nothing happens
    s.reset();          // the destructor after a stop
    // a server that never started
    RegexServer unused(RegexServerSetup{0, svctest::templatesDir()}, [](const std::string&) {});
}

}  // namespace
