// The editor page as a user meets it: drawn in Debian's Chromium in both
// languages, served without any outside address, and started with the
// program when the build has the service.
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "common/regex_drawings.h"
#include "mycore/mySetting.h"
#include "service_fixture.h"

namespace fs = std::filesystem;

namespace {

using rxtest::ojson;
using svctest::Service;

// Runs a command without a shell and answers what it wrote to standard output.
std::string runCaptured(const std::vector<std::string>& argv, const std::vector<std::string>& env, int* status) {
    int out[2];
    if (pipe(out) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        // In the child, standard output becomes the pipe. Both original ends are closed
        // afterwards, since descriptor 1 now holds the only copy it needs.
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        // putenv stores the pointer itself and copies nothing. That is enough here, as the strings
        // live until execvp replaces the process.
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        // execvp finds the end of the arguments by this null pointer.
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when the command could not be started. _exit skips the exit handlers and
        // buffered output inherited from the test program, which would otherwise run or be written
        // twice.
        _exit(127);
    }
    // The parent has to give up its write end, or the read loop below would never see the end of
    // the output.
    close(out[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    // The wait comes after the output is read to its end. The other way round, a child with more
    // output than the pipe holds would block while the parent waited for it.
    waitpid(pid, status, 0);
    return text;
}

std::string sourceFile(const std::string& rel) { return testutil::sourceDir() + "/" + rel; }

TEST(Editor, DrawsTheWorkedExampleInChromiumInBothLanguages) {
    ASSERT_TRUE(fs::exists("/usr/bin/chromium")) << "Debian's chromium is needed (scripts/install-deps.sh)";
    const std::string shots = svctest::binaryDir() + "/shots";
    fs::create_directories(shots);
    for (int lang : {0, 1}) {
        SCOPED_TRACE(lang);
        Service s(lang);
        ASSERT_TRUE(s.started);
        const std::string shot = shots + (lang == 1 ? "/regex_editor_en.png" : "/regex_editor_zh.png");
        // An old picture is removed first, so that finding the file later proves this run drew it.
        fs::remove(shot);
        int status = 0;
        std::string out = runCaptured(
            {"node", sourceFile("tests/regexserver/editor_e2e.cjs"), "http://127.0.0.1:" + std::to_string(s.port) + "/", shot},
            {"NODE_PATH=" + svctest::binaryDir() + "/tests/regexserver-npm/node_modules"}, &status);
        ASSERT_EQ(status, 0) << out;
        // Parsing without exceptions turns malformed output into a value that is no object, and
        // the next line then fails with the output shown.
        ojson report = ojson::parse(out, nullptr, false);
        ASSERT_TRUE(report.is_object()) << out;
        EXPECT_EQ(report["errors"], ojson::array()) << report["errors"].dump();
        EXPECT_EQ(report["shown"], "^ab$");
        EXPECT_EQ(report["resultClass"], "ok");
        EXPECT_TRUE(fs::exists(shot));
        // every request stayed on the service's own address
        for (const auto& url : report["requests"])
            EXPECT_EQ(url.get<std::string>().rfind(s.origin() + "/", 0), 0u) << url;
        EXPECT_GE(report["requests"].size(), 4u);
        // the page posted exactly the reader's graph JSON
        ojson posted = ojson::parse(report.value("posted", std::string()), nullptr, false);
        ASSERT_TRUE(posted.is_object()) << report.dump();
        ASSERT_EQ(posted.size(), 1u);
        // The five cells are three boxes and the two edges that join them. The loop sorts them by
        // shape and keeps the boxes' ids in their order.
        ASSERT_EQ(posted["cells"].size(), 5u);
        std::vector<std::string> ids;
        for (const ojson& cell : posted["cells"]) {
            if (cell["shape"] == "edge") {
                // An edge carries its shape, source and target and nothing else, and each end
                // names only a cell.
                EXPECT_EQ(cell.size(), 3u) << cell;
                EXPECT_EQ(cell["source"].size(), 1u);
                EXPECT_EQ(cell["target"].size(), 1u);
                continue;
            }
            EXPECT_EQ(cell["shape"], "flow-chart-rect");
            EXPECT_EQ(cell.size(), 3u) << cell;  // shape, id, attrs: no parent at top level
            EXPECT_EQ(cell["attrs"].size(), 3u) << cell;
            ids.push_back(cell["id"]);
        }
        ASSERT_EQ(ids.size(), 3u);
        // The edges are cells 3 and 4, after the boxes. They must link the first box to the second
        // and the second to the third, the chain that reads as ^ab$.
        EXPECT_EQ(posted["cells"][3]["source"]["cell"], ids[0]);
        EXPECT_EQ(posted["cells"][3]["target"]["cell"], ids[1]);
        EXPECT_EQ(posted["cells"][4]["source"]["cell"], ids[1]);
        EXPECT_EQ(posted["cells"][4]["target"]["cell"], ids[2]);
        EXPECT_EQ(posted["cells"][1]["attrs"]["text"]["text"], "ab");
    }
}

TEST(Editor, NoPageNamesAnOutsideAddress) {
    // The scheme is optional, so that addresses starting with // are found as well. The host must
    // end in a dot and at least two letters, which leaves out numeric ones such as 127.0.0.1.
    const std::regex address(R"(((https?|wss?|ftp):)?//[A-Za-z0-9.\-]+\.[A-Za-z]{2,})");
    // namespace names of XML, which the drawing library writes into its SVG
    // but never fetches
    const std::set<std::string> xmlNamespaces = {"http://www.w3.org"};
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(svctest::templatesDir())) {
        if (!entry.is_regular_file() || entry.path().extension() == ".txt") continue;
        ++files;
        std::string text = testutil::readFile(entry.path().string());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), address); it != std::sregex_iterator(); ++it) {
            std::string found = it->str();
            bool library = entry.path().filename() == "x6.min.js";
            // A match ends with the host name, so the set can hold the bare host whatever path
            // follows. The exception holds for the library file alone; the same name in a page
            // would fail.
            EXPECT_TRUE(library && xmlNamespaces.count(found)) << entry.path() << " names " << found;
        }
    }
    EXPECT_EQ(files, 8);  // two pages, and in each static folder the page's script, its style and the library
}

std::string configWith(int port) {
    std::string config = testutil::readFile(testutil::sourceDir() + "/config.ini");
    // The line break in the pattern ties it to the start of a line, so a setting whose name merely
    // ends in "port" keeps its value.
    return std::regex_replace(config, std::regex("\nport = [0-9]+"), "\nport = " + std::to_string(port));
}

int freePort() {
    RegexServer probe(RegexServerSetup{0, svctest::templatesDir()}, [](const std::string&) {});
    probe.start(0);
    int port = probe.port();
    // The probe is stopped before its number is handed out, so that the program under test can
    // take the port itself.
    probe.stop();
    return port;
}

// The program started in a folder of its own: with the service built in, the
// page answers on the configured port; without it, nothing listens there.
TEST(StartUp, TheProgramServesThePageOnlyWhenBuiltWithTheService) {
    ASSERT_TRUE(std::getenv("DISPLAY"));
    testutil::TempDir d;
    const int port = freePort();
    testutil::writeFile(d.file("config.ini"), configWith(port));
    // The program gets its own copy of the data, which keeps its run apart from the source folder.
    fs::copy(testutil::sourceDir() + "/mydata", d.file("mydata"), fs::copy_options::recursive);
    const std::string bin = svctest::binaryDir() + "/datazerav";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(d.str().c_str()) != 0) _exit(127);
        // Only the child's streams are redirected, and they stay so across execl. The relative
        // names put both files in the temporary folder, where the parent reads them afterwards.
        FILE* o = freopen("stdout.txt", "w", stdout);
        FILE* e = freopen("stderr.txt", "w", stderr);
        (void)o;
        (void)e;
        execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    bool served = false;
    // With the service the loop ends at the first good answer, within 30 seconds. Without it the
    // full 6 seconds pass, because absence can only be shown by waiting.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(mySettingConfig::regex_Local_Server ? 30 : 6);
    while (std::chrono::steady_clock::now() < deadline && !served) {
        httplib::Client c("127.0.0.1", port);
        c.set_connection_timeout(0, 200000);
        auto r = c.Get("/");
        // Status 200 alone is not enough: the body must also name the drawing library, which shows
        // that it is the editor page that answered.
        served = r && r->status == 200 && r->body.find("x6.min.js") != std::string::npos;
        if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    int status = 0;
    // With WNOHANG a result of 0 means the child has not ended. This has to be asked before the
    // signal is sent, or a program that ended by itself could not be told from one stopped here.
    const bool stillRunning = waitpid(pid, &status, WNOHANG) == 0;
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    EXPECT_TRUE(stillRunning) << testutil::readFile(d.file("stderr.txt"));
    EXPECT_EQ(served, mySettingConfig::regex_Local_Server) << testutil::readFile(d.file("stderr.txt"));
    if (mySettingConfig::regex_Local_Server) {
        EXPECT_NE(testutil::readFile(d.file("stdout.txt")).find("Regex Server Start"), std::string::npos);
    }
}

TEST(StartUp, TheToolButtonsAddress) {
    EXPECT_EQ(regexServerUrl(8080), "http://127.0.0.1:8080");
    const std::string online = mySettingConfig::regex_zerav_url;
    for (int lang : {0, 1, 2}) {
        SCOPED_TRACE(lang);
        // With the service built in, the language makes no difference to the address. Otherwise
        // only language 1 gets the "_en" ending, and 2 falls back to the plain address just as 0
        // does.
        if (mySettingConfig::regex_Local_Server) EXPECT_EQ(regexEditorUrl(lang, 8080), "http://127.0.0.1:8080");
        else EXPECT_EQ(regexEditorUrl(lang, 8080), lang == 1 ? online + "_en" : online);
    }
}

}  // namespace
