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


// Where the process's resident memory lies, from /proc/self/smaps and the
// allocator's own account (BENCH_MEMORY=1): the main heap, the allocator's
// per-thread arenas (64 MiB-aligned mappings), the threads' stacks (8 MiB
// less a guard page), other anonymous mappings and files; then, per arena,
// the memory it holds and how much of it is free, in its bins and its top.
void memoryReport(const char* when) {
    struct Kind {
        const char* name;
        int count = 0;
        long long sizeKb = 0, rssKb = 0, maxRssKb = 0;
    } kinds[] = {{"main heap"}, {"arenas"}, {"thread stacks"}, {"other anonymous"}, {"files"}};
    std::ifstream in("/proc/self/smaps");
    std::string line;
    Kind* cur = nullptr;
    while (std::getline(in, line)) {
        unsigned long long from = 0, to = 0;
        char perms[8] = {};
        unsigned long long offset = 0, inode = 0;
        char dev[16] = {};
        int used = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx %7s %llx %15s %llu %n", &from, &to, perms, &offset, dev, &inode, &used) >= 6 &&
            line.find(':') > line.find(' ')) {
            const std::string path = used > 0 && used <= static_cast<int>(line.size()) ? line.substr(used) : "";
            const long long kb = static_cast<long long>((to - from) >> 10);
            if (inode != 0 || (!path.empty() && path[0] == '/')) cur = &kinds[4];
            else if (path == "[heap]") cur = &kinds[0];
            else if (!path.empty()) cur = &kinds[3];
            else if (from % (64ull << 20) == 0 && kb <= (64 << 10) && perms[0] == 'r') cur = &kinds[1];
            else if ((kb == (8 << 10) || kb == (8 << 10) - 4) && perms[0] == 'r') cur = &kinds[2];
            else cur = &kinds[3];
            cur->count++;
            cur->sizeKb += kb;
            continue;
        }
        long long rss = 0;
        if (cur && std::sscanf(line.c_str(), "Rss: %lld kB", &rss) == 1) {
            cur->rssKb += rss;
            cur->maxRssKb = std::max(cur->maxRssKb, rss);
        }
    }
    std::printf("memory %s: resident %lld kB\n", when, benchutil::procStatusKb("VmRSS"));
    for (const Kind& k : kinds)
        std::printf("  %-16s %4d mappings  %8lld kB mapped  %7lld kB resident (largest %lld kB)\n", k.name, k.count, k.sizeKb,
                    k.rssKb, k.maxRssKb);
    struct mallinfo2 mi = ::mallinfo2();
    std::printf("  allocator: in use %zu kB, free %zu kB (main heap's top %zu kB), mmapped chunks %zu kB in %zu\n",
                mi.uordblks >> 10, mi.fordblks >> 10, mi.keepcost >> 10, mi.hblkhd >> 10, mi.hblks);
    char* xml = nullptr;
    std::size_t xmlSize = 0;
    FILE* f = open_memstream(&xml, &xmlSize);
    ::malloc_info(0, f);
    std::fclose(f);
    const std::string info(xml, xmlSize);
    std::free(xml);
    for (std::size_t at = info.find("<heap nr=\""); at != std::string::npos; at = info.find("<heap nr=\"", at + 1)) {
        const std::size_t end = info.find("</heap>", at);
        auto number = [&](const char* key) -> std::size_t {
            std::size_t k = info.find(key, at);
            if (k == std::string::npos || k > end) return 0;
            k = info.find("size=\"", k);
            return std::strtoull(info.c_str() + k + 6, nullptr, 10);
        };
        const std::size_t system = number("<system type=\"current\""), fast = number("<total type=\"fast\""),
                          rest = number("<total type=\"rest\"");
        std::size_t inBins = 0;  // the <size .../> lines list the bins; the top is in no bin
        for (std::size_t k = info.find("<size from=", at); k < end; k = info.find("<size from=", k + 1))
            inBins += std::strtoull(info.c_str() + info.find("total=\"", k) + 7, nullptr, 10);
        std::printf("    arena %-3d holds %7zu kB, free %7zu kB: in its bins %7zu kB, its top %7zu kB\n",
                    std::atoi(info.c_str() + at + 10), system >> 10, (fast + rest) >> 10, inBins >> 10,
                    (fast + rest - inBins) >> 10);
    }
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
    // The service gives memory back after a large drawing's answer has gone
    // out: let it finish before each reading.
    auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(500)); };
    settle();
    const long long rssBefore = benchutil::procStatusKb("VmRSS"), anonBefore = benchutil::procStatusKb("RssAnon");
    if (std::getenv("BENCH_MEMORY")) memoryReport("before");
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

    settle();
    const long long rssAfter = benchutil::procStatusKb("VmRSS"), anonAfter = benchutil::procStatusKb("RssAnon");
    if (std::getenv("BENCH_MEMORY")) {
        memoryReport("after");
        ::malloc_trim(0);
        memoryReport("after malloc_trim(0)");
    }
    std::printf("resident memory: %lld kB before, %lld kB after (%+lld kB, of it anonymous %+lld kB)\n", rssBefore, rssAfter,
                rssAfter - rssBefore, anonAfter - anonBefore);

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
