// The local regex service under load from a second process (wrk) on
// 127.0.0.1: 8 connections for at most 20 s or 100,000 requests posting a
// 50-box drawing, beside GET of a static file of the same size; then the same
// small posts while a drawing at the builder's limits (10,000 boxes) is posted
// again and again; resident memory before and after.
// Goals: /get_regex median at most 3 x the static GET's, p99 at most 10 ms, no
// failure; the large drawing answered within 1 s while the small posts keep
// p99 under 20 ms; resident memory after within 10 MB of before.
//
//   build/bench/bench_regex_server        (needs wrk, and the built editor page)
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "bench_util.h"
#include "myregex/regex_server.h"
#include "regex_drawings.h"

namespace fs = std::filesystem;

namespace {

// The wrk script: one method and body, the answers checked, a bounded count,
// and the latencies printed as one line.
const char* kScript = R"LUA(
local body_file, method, limit, expect = os.getenv("BENCH_BODY"), os.getenv("BENCH_METHOD"), tonumber(os.getenv("BENCH_LIMIT")), os.getenv("BENCH_EXPECT")
wrk.method = method
if method == "POST" then
  local f = io.open(body_file, "rb"); wrk.body = f:read("*a"); f:close()
  wrk.headers["Content-Type"] = "application/json"
end
local threads = {}
function setup(thread) table.insert(threads, thread) end
function init(args) count = 0; failures = 0 end
function response(status, headers, body)
  count = count + 1
  if status ~= 200 or (expect ~= "" and not string.find(body, expect, 1, true)) then failures = failures + 1 end
  if count >= limit then wrk.thread:stop() end
end
function done(summary, latency, requests)
  local failed = 0
  for _, t in ipairs(threads) do failed = failed + t:get("failures") end
  io.write(string.format("RESULT requests=%d failures=%d errors=%d p50=%d p99=%d max=%d seconds=%.2f\n",
    summary.requests, failed, summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout + summary.errors.status,
    latency:percentile(50), latency:percentile(99), latency.max, summary.duration / 1e6))
end
)LUA";

struct Load {
    long requests = 0, failures = 0, errors = 0;
    double p50Ms = 0, p99Ms = 0, maxMs = 0, seconds = 0;
};

Load runWrk(const std::string& url, const std::string& method, const std::string& bodyFile, const std::string& expect,
            const std::string& script) {
    const int threads = 2, limit = 100000 / threads;
    std::string cmd = "BENCH_BODY='" + bodyFile + "' BENCH_METHOD=" + method + " BENCH_LIMIT=" + std::to_string(limit) +
                      " BENCH_EXPECT='" + expect + "' wrk -t" + std::to_string(threads) +
                      " -c8 -d20s --timeout 10s -s '" + script + "' '" + url + "'";
    Load l;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return l;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        long p50 = 0, p99 = 0, mx = 0;
        if (std::sscanf(line, "RESULT requests=%ld failures=%ld errors=%ld p50=%ld p99=%ld max=%ld seconds=%lf", &l.requests,
                        &l.failures, &l.errors, &p50, &p99, &mx, &l.seconds) == 7) {
            l.p50Ms = p50 / 1000.0;
            l.p99Ms = p99 / 1000.0;
            l.maxMs = mx / 1000.0;
        }
    }
    pclose(p);
    return l;
}

void print(const char* what, const Load& l) {
    std::printf("%-34s %8ld req %6.1f s  failures %ld  errors %ld  p50 %.3f ms  p99 %.3f ms  max %.3f ms\n", what,
                l.requests, l.seconds, l.failures, l.errors, l.p50Ms, l.p99Ms, l.maxMs);
}

}  // namespace

int main() {
    const std::string built = fs::canonical("/proc/self/exe").parent_path().parent_path().string() + "/myregex/templates";
    if (!fs::exists(built + "/index.html")) {
        std::fprintf(stderr, "the editor page is not built (%s)\n", built.c_str());
        return 2;
    }
    char tmpl[] = "/tmp/bench_regex_server_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    fs::copy(built, dir + "/templates", fs::copy_options::recursive);
    const std::string small = regexbench::longChain(50).dump();
    const std::string large = regexbench::shortChains(10000).dump();
    std::ofstream(dir + "/small.json", std::ios::binary) << small;
    std::ofstream(dir + "/templates/static/small.json", std::ios::binary) << small;  // a static file of its size
    std::ofstream(dir + "/bench.lua") << kScript;

    FILE* sink = std::fopen("/dev/null", "w");
    RegexServer server(RegexServerSetup{0, dir + "/templates"}, [sink](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), sink);
        std::fputc('\n', sink);
    });
    if (!server.start(0)) return 2;
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    // Warm up with the load to come (the server's threads, their allocator
    // arenas, a large drawing), so that the memory compared is the steady one.
    {
        std::ofstream(dir + "/warm.lua") << std::string(kScript);
        std::string warm = "BENCH_BODY='" + dir + "/small.json' BENCH_METHOD=POST BENCH_LIMIT=20000 BENCH_EXPECT='ok' wrk -t2 -c8 -d2s -s '" +
                           dir + "/warm.lua' '" + "http://127.0.0.1:" + std::to_string(server.port()) + "/get_regex' > /dev/null";
        std::thread load([&] { (void)std::system(warm.c_str()); });
        std::vector<std::thread> posters;  // large drawings on several of the server's threads
        for (int t = 0; t < 8; ++t)
            posters.emplace_back([&] {
                httplib::Client c("127.0.0.1", server.port());
                c.set_read_timeout(30, 0);
                for (int i = 0; i < 2; ++i) c.Post("/get_regex", large, "application/json");
            });
        for (auto& t : posters) t.join();
        load.join();
    }
    const long long rssBefore = benchutil::procStatusKb("VmRSS");
    if (std::getenv("BENCH_TRIM")) {
        struct mallinfo2 mi = ::mallinfo2();
        std::printf("anon %lld kB, file %lld kB\n", benchutil::procStatusKb("RssAnon"), benchutil::procStatusKb("RssFile"));
        std::printf("before: in use %zu kB, free %zu kB, arena %zu kB, mmapped %zu kB\n", mi.uordblks >> 10, mi.fordblks >> 10,
                    mi.arena >> 10, mi.hblkhd >> 10);
    }
    std::printf("drawing of 50 boxes: %zu bytes; at the limits (10,000 boxes, chains of five): %zu bytes\n", small.size(),
                large.size());

    Load statics = runWrk(base + "/static/small.json", "GET", "", "", dir + "/bench.lua");
    Load posts = runWrk(base + "/get_regex", "POST", dir + "/small.json", "\"ok\"", dir + "/bench.lua");
    print("GET of a static file of that size", statics);
    print("POST /get_regex, 50 boxes", posts);

    // the small posts again, while the large drawing is posted over and over
    std::vector<double> largeMs;
    bool largeOk = true;
    Load beside;
    std::thread loadThread([&] { beside = runWrk(base + "/get_regex", "POST", dir + "/small.json", "\"ok\"", dir + "/bench.lua"); });
    {
        httplib::Client c("127.0.0.1", server.port());
        c.set_read_timeout(30, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        for (int i = 0; i < 10; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            auto r = c.Post("/get_regex", large, "application/json");
            largeMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            largeOk = largeOk && r && r->status == 200 && r->body.find("\"ok\"") != std::string::npos;
        }
    }
    loadThread.join();
    print("POST /get_regex, 50 boxes, beside", beside);
    std::printf("%-34s %8zu req  ok %s  median %.1f ms  max %.1f ms\n", "POST /get_regex, 10,000 boxes", largeMs.size(),
                largeOk ? "yes" : "NO", benchutil::median(largeMs), *std::max_element(largeMs.begin(), largeMs.end()));

    const long long rssAfter = benchutil::procStatusKb("VmRSS");
    if (std::getenv("BENCH_TRIM")) {
        ::malloc_trim(0);
        struct mallinfo2 mi = ::mallinfo2();
        std::printf("anon %lld kB, file %lld kB\n", benchutil::procStatusKb("RssAnon"), benchutil::procStatusKb("RssFile"));
        std::printf("after malloc_trim: %lld kB; in use %zu kB, free %zu kB, arenas %zu, mmapped %zu kB\n",
                    benchutil::procStatusKb("VmRSS"), mi.uordblks >> 10, mi.fordblks >> 10, mi.arena >> 10, mi.hblkhd >> 10);
    }
    std::printf("resident memory: %lld kB before, %lld kB after (%+lld kB)\n", rssBefore, rssAfter, rssAfter - rssBefore);

    struct Goal {
        const char* what;
        bool met;
    } goals[] = {
        {"median of the posts at most 3 x the static GET's", posts.p50Ms <= 3 * statics.p50Ms},
        {"p99 of the posts at most 10 ms", posts.p99Ms <= 10},
        {"no failure", posts.failures == 0 && posts.errors == 0 && beside.failures == 0 && beside.errors == 0 && largeOk},
        {"the large drawing within 1 s", *std::max_element(largeMs.begin(), largeMs.end()) < 1000},
        {"small posts beside it: p99 under 20 ms", beside.p99Ms < 20},
        {"resident memory within 10 MB", rssAfter - rssBefore < 10 * 1024},
    };
    bool all = true;
    for (const Goal& g : goals) {
        std::printf("  %-52s %s\n", g.what, g.met ? "met" : "MISSED");
        all = all && g.met;
    }
    server.stop();
    std::fclose(sink);
    fs::remove_all(dir);
    return all ? 0 : 1;
}
