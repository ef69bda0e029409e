// Catalogue download from a site on 127.0.0.1 over HTTPS: only a newer,
// signed catalogue replaces the local file; every other answer leaves it as it
// was and says why.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <filesystem>

#include "catalogue_server.h"
#include "common/testutil.h"
#include "mainprogram/catalogue_update.h"
#include "myutil/download_file.h"

using catalogue::Outcome;
using catalogue_test::CatalogueServer;
using catalogue_test::Page;
using catalogue_test::SigningKey;
using testutil::TempDir;
namespace fs = std::filesystem;

namespace {

// The member old appears in no served body, so comparing bytes with this text tells whether local_
// was replaced. Its version, 0.32, is also the default that get() passes as current.
const std::string kLocal = "{\"RegexMap_Version\": 0.32, \"old\": {}}";

// Puts readable outcomes into failure messages. The switch has no default label, so compiler
// switch warnings can point out an enumerator without a case; a value outside the list ends at the
// question mark.
const char* name(Outcome o) {
    switch (o) {
        case Outcome::Replaced: return "Replaced";
        case Outcome::NotNewer: return "NotNewer";
        case Outcome::BadAddress: return "BadAddress";
        case Outcome::FetchFailed: return "FetchFailed";
        case Outcome::TimedOut: return "TimedOut";
        case Outcome::TooLarge: return "TooLarge";
        case Outcome::NotCatalogue: return "NotCatalogue";
        case Outcome::SignatureMissing: return "SignatureMissing";
        case Outcome::SignatureInvalid: return "SignatureInvalid";
        case Outcome::WriteFailed: return "WriteFailed";
    }
    return "?";
}

// One HTTPS server and two keys are shared by the whole suite, while the folder, the local file
// and the options are new for each test, so a test may change options_ freely. Pages outlive the
// test that put them on the server, which is why each test uses paths of its own. A typical test
// calls serve(), then get(), then checks the outcome and, after a refusal, expectUntouched().
class Download : public testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new CatalogueServer();
        key_ = new SigningKey();
        otherKey_ = new SigningKey();
    }
    static void TearDownTestSuite() {
        delete server_;
        delete key_;
        delete otherKey_;
    }
    void SetUp() override {
        local_ = dir_.file("regex_map.json");
        testutil::writeFile(local_, kLocal);
        // Signatures are checked against key_ alone, so otherKey_ yields a well-formed signature
        // from the wrong signer.
        options_.public_key = key_->publicKey();
        options_.ca_file = server_->caFile();
        options_.connect_timeout_ms = 2000;
        options_.total_timeout_ms = 5000;
        // This is 65536 bytes: far above the ordinary bodies here, and below the 200000 characters
        // of padding in the "too large" case.
        options_.max_bytes = 64 * 1024;
    }

    // Serves body at path, with a signature (made by key) unless key is null.
    void serve(const std::string& path, const std::string& body, const SigningKey* key) {
        // A page stays until it is overwritten or removed. Without a key, the signature left by an
        // earlier call has to go, or the case would meet a signature that does not fit the body
        // instead of none at all.
        server_->put(path, Page{200, body});
        if (key)
            server_->put(path + ".sig", Page{200, key->sign(body)});
        else
            server_->remove(path + ".sig");
    }

    // Reads local_ and options_ at the time of the call, so a test sets them beforehand. It fits
    // the regex catalogue only; the tools catalogue needs a direct call with its own version key
    // and target.
    catalogue::DownloadResult get(const std::string& path, double current = 0.32) {
        return catalogue::downloadCatalogue("RegexMap_Version", current, server_->url(path), local_, options_);
    }

    // Expects the original bytes in local_ and exactly one entry in the folder, since a leftover
    // temporary file would make two. Use it only where the test has put no other file into dir_:
    // once a tools catalogue is saved beside local_, the count is 2 even if nothing went wrong.
    void expectUntouched(const std::string& why) {
        EXPECT_EQ(testutil::readFile(local_), kLocal) << why;
        size_t n = 0;
        for (auto& e : fs::directory_iterator(dir_.path())) {
            (void)e;
            ++n;
        }
        EXPECT_EQ(n, 1u) << why << ": a temporary file was left behind";
    }

    static CatalogueServer* server_;
    static SigningKey* key_;
    static SigningKey* otherKey_;
    TempDir dir_;
    std::string local_;
    catalogue::DownloadOptions options_;
};

// These stay null until SetUpTestSuite runs, so nothing may use them during static initialisation.
CatalogueServer* Download::server_ = nullptr;
SigningKey* Download::key_ = nullptr;
SigningKey* Download::otherKey_ = nullptr;

TEST_F(Download, NewerSignedCatalogueReplacesTheFileByteForByte) {
    // served as the site has it: not in the writer's form, which must not matter
    const std::string body = "{\n  \"RegexMap_Version\": 0.4,\n  \"\xe6\x95\xb0\": {}\n}\n";
    serve("/new.json", body, key_);
    auto r = get("/new.json");
    EXPECT_EQ(r.outcome, Outcome::Replaced) << name(r.outcome) << ": " << r.detail;
    EXPECT_TRUE(r.replaced());
    EXPECT_FALSE(r.failed());
    // Compares with the served bytes, so parsing the catalogue and writing it out anew would fail
    // here: line breaks and the raw UTF-8 key would not survive the writer's single line of ASCII.
    EXPECT_EQ(testutil::readFile(local_), body);
    // the tools catalogue likewise, under its own key
    const std::string tools =
        "{\"ToolsMap_Version\": 0.31, \"DF_Tools\": {}, \"Column_Tools\": {}, \"Row_Tools\": {}}";
    serve("/tools.json", tools, key_);
    // The target does not exist yet, so this download also covers creating the file.
    std::string toolsFile = dir_.file("tools_map.json");
    r = catalogue::downloadCatalogue("ToolsMap_Version", 0.3, server_->url("/tools.json"), toolsFile, options_);
    EXPECT_EQ(r.outcome, Outcome::Replaced) << r.detail;
    EXPECT_EQ(testutil::readFile(toolsFile), tools);
    // a signed tools catalogue that lacks a group would stop the next start
    serve("/tools2.json", "{\"ToolsMap_Version\": 0.5, \"DF_Tools\": {}, \"Column_Tools\": {}}", key_);
    // Version 0.5 is newer than 0.3 and the signature fits, which leaves the absent Row_Tools as
    // the only ground for refusal. The file must keep the 0.31 text saved just above.
    r = catalogue::downloadCatalogue("ToolsMap_Version", 0.3, server_->url("/tools2.json"), toolsFile, options_);
    EXPECT_EQ(r.outcome, Outcome::NotCatalogue) << r.detail;
    EXPECT_EQ(testutil::readFile(toolsFile), tools);
}

// Served 0.10 against current 0.3 is the telling case: as numbers 0.1 is below 0.3, while
// comparing the parts after the dot would put 10 above 3. A whole number such as 1 counts as a
// version too, and an equal version is not newer.
TEST_F(Download, VersionsCompareAsNumbers) {
    struct Case {
        const char* body;
        double current;
        Outcome expected;
    } cases[] = {
        {"{\"RegexMap_Version\": 0.4}", 0.32, Outcome::Replaced},
        {"{\"RegexMap_Version\": 0.10}", 0.3, Outcome::NotNewer},  // 0.10 is 0.1
        {"{\"RegexMap_Version\": 0.32}", 0.32, Outcome::NotNewer},
        {"{\"RegexMap_Version\": 0.2}", 0.32, Outcome::NotNewer},
        {"{\"RegexMap_Version\": 1}", 0.32, Outcome::Replaced},
    };
    for (const auto& c : cases) {
        // A Replaced case leaves its body in local_, so the old text is put back before the next
        // case.
        testutil::writeFile(local_, kLocal);
        serve("/v.json", c.body, key_);
        auto r = get("/v.json", c.current);
        EXPECT_EQ(r.outcome, c.expected) << c.body << " against " << c.current << ": " << name(r.outcome);
        EXPECT_EQ(testutil::readFile(local_), c.expected == Outcome::Replaced ? c.body : kLocal) << c.body;
        // Having nothing newer is a normal answer: NotNewer is neither a replacement nor a
        // failure.
        EXPECT_FALSE(r.failed());
    }
    // nothing newer: the signature is not even asked for
    int before = server_->requests("/v.json.sig");
    serve("/v.json", "{\"RegexMap_Version\": 0.2}", key_);
    get("/v.json");
    EXPECT_EQ(server_->requests("/v.json.sig"), before);
}

// The cases share one path and differ in what the site answers there. Malformed and oversized
// bodies are signed with the right key, so their content or size is the only possible cause of the
// refusal.
TEST_F(Download, EveryFailureLeavesTheFileAndSaysWhy) {
    const std::string newer = "{\"RegexMap_Version\": 0.4, \"x\": {}}";
    struct Case {
        const char* why;
        // Runs inside the loop, just before the download. Building the table must not touch the
        // server, because each case overwrites the pages of the one before.
        std::function<void()> setUp;
        Outcome expected;
    } cases[] = {
        {"unsigned", [&] { serve("/f.json", newer, nullptr); }, Outcome::SignatureMissing},
        {"signed with another key", [&] { serve("/f.json", newer, otherKey_); }, Outcome::SignatureInvalid},
        {"signature of other bytes",
         [&] {
             serve("/f.json", newer, nullptr);
             // The signature comes from the right key and is well formed, but covers one extra
             // trailing space, so only the comparison with the exact bytes can refuse it.
             server_->put("/f.json.sig", Page{200, key_->sign(newer + " ")});
         },
         Outcome::SignatureInvalid},
        {"signature that is no base64",
         [&] {
             serve("/f.json", newer, nullptr);
             server_->put("/f.json.sig", Page{200, "not a signature!"});
         },
         Outcome::SignatureInvalid},
        {"signature page too large",
         [&] {
             serve("/f.json", newer, nullptr);
             // These are valid base64 characters and 4096 bytes is well under max_bytes, yet the
             // answer is SignatureInvalid: TooLarge is kept for the catalogue itself.
             server_->put("/f.json.sig", Page{200, std::string(4096, 'A')});
         },
         Outcome::SignatureInvalid},
        {"an HTML page", [&] { serve("/f.json", "<html><body>Welcome</body></html>", key_); }, Outcome::NotCatalogue},
        {"no version key", [&] { serve("/f.json", "{\"ToolsMap_Version\": 0.9}", key_); }, Outcome::NotCatalogue},
        {"version as text", [&] { serve("/f.json", "{\"RegexMap_Version\": \"0.9\"}", key_); }, Outcome::NotCatalogue},
        {"version as a flag", [&] { serve("/f.json", "{\"RegexMap_Version\": true}", key_); }, Outcome::NotCatalogue},
        {"a list", [&] { serve("/f.json", "[0.9]", key_); }, Outcome::NotCatalogue},
        {"cut short", [&] { serve("/f.json", "{\"RegexMap_Version\": 0.9, \"a\": {", key_); }, Outcome::NotCatalogue},
        {"too large",
         [&] { serve("/f.json", "{\"RegexMap_Version\": 0.9, \"pad\": \"" + std::string(200000, 'x') + "\"}", key_); },
         Outcome::TooLarge},
        {"server error", [&] { server_->put("/f.json", Page{500, "{\"RegexMap_Version\": 0.9}"}); },
         Outcome::FetchFailed},
        {"not on the site", [&] { server_->remove("/f.json"); }, Outcome::FetchFailed},
        {"signature page fails",
         [&] {
             serve("/f.json", newer, nullptr);
             // An error status on the signature page counts as a failed fetch, unlike a page that
             // is not there, which gives SignatureMissing in the "unsigned" case.
             server_->put("/f.json.sig", Page{503, "busy"});
         },
         Outcome::FetchFailed},
        {"redirected to plain http",
         [&] { server_->put("/f.json", Page{200, "", 0, "http://127.0.0.1:1/f.json"}); }, Outcome::BadAddress},
    };
    for (const auto& c : cases) {
        testutil::writeFile(local_, kLocal);
        c.setUp();
        auto r = get("/f.json");
        EXPECT_EQ(r.outcome, c.expected) << c.why << ": " << name(r.outcome) << " (" << r.detail << ")";
        EXPECT_TRUE(r.failed()) << c.why;
        // The detail text must be filled for each failure, since it is what says why.
        EXPECT_FALSE(r.detail.empty()) << c.why;
        expectUntouched(c.why);
    }
}

TEST_F(Download, SlowSiteTimesOutWithinTheLimit) {
    options_.total_timeout_ms = 700;
    const std::string newer = "{\"RegexMap_Version\": 0.4}";
    // The page is held back for 3000 ms, far beyond the 700 ms limit set above.
    server_->put("/slow.json", Page{200, newer, 3000});
    auto start = std::chrono::steady_clock::now();
    auto r = get("/slow.json");
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.outcome, Outcome::TimedOut) << name(r.outcome) << ": " << r.detail;
    // The bound lies between the 700 ms limit and the 3000 ms delay: finishing below it shows that
    // the client gave up by itself and did not wait for the answer, with 1800 ms to spare for a
    // busy machine.
    EXPECT_LT(took, std::chrono::milliseconds(2500));
    expectUntouched("slow catalogue");

    // the limit covers the catalogue and its signature together
    serve("/slowsig.json", newer, nullptr);
    // The catalogue comes at once and only its signature is late, so the time runs out after a
    // good body has already arrived. That body must not be saved unverified.
    server_->put("/slowsig.json.sig", Page{200, key_->sign(newer), 3000});
    start = std::chrono::steady_clock::now();
    r = get("/slowsig.json");
    took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.outcome, Outcome::TimedOut) << name(r.outcome) << ": " << r.detail;
    EXPECT_LT(took, std::chrono::milliseconds(2500));
    expectUntouched("slow signature");
}

// The first and last addresses differ only in scheme, yet plain http gives BadAddress and https
// gives FetchFailed: the scheme is judged apart from whether anything answers.
TEST_F(Download, ConnectionAndAddressFailures) {
    struct Case {
        const char* why;
        std::string url;
        Outcome expected;
    } cases[] = {
        {"plain http", "http://127.0.0.1:1/regex_map.json", Outcome::BadAddress},
        {"another scheme", "file:///etc/passwd", Outcome::BadAddress},
        {"nothing listening", "https://127.0.0.1:1/regex_map.json", Outcome::FetchFailed},
    };
    for (const auto& c : cases) {
        auto r = catalogue::downloadCatalogue("RegexMap_Version", 0.32, c.url, local_, options_);
        EXPECT_EQ(r.outcome, c.expected) << c.why << ": " << name(r.outcome) << " (" << r.detail << ")";
        expectUntouched(c.why);
    }
    // a certificate nobody vouches for is refused
    serve("/tls.json", "{\"RegexMap_Version\": 0.4}", key_);
    // Uses the JSON file already in the folder, which holds no certificate. Creating a separate
    // file would raise the entry count that expectUntouched() checks. The page is newer and
    // signed, so only the certificate can cause the failure.
    options_.ca_file = dir_.file("regex_map.json");  // trusts nothing useful
    auto r = get("/tls.json");
    EXPECT_EQ(r.outcome, Outcome::FetchFailed) << name(r.outcome) << " (" << r.detail << ")";
    expectUntouched("untrusted certificate");
}

TEST_F(Download, FileThatCannotBeWrittenIsAFailure) {
    serve("/w.json", "{\"RegexMap_Version\": 0.4}", key_);
    // The catalogue passes the other checks, so the failure comes from the missing folder. The
    // entry count afterwards also shows that no folder was created on the way.
    auto r = catalogue::downloadCatalogue("RegexMap_Version", 0.32, server_->url("/w.json"),
                                          dir_.file("no/such/folder/regex_map.json"), options_);
    EXPECT_EQ(r.outcome, Outcome::WriteFailed) << name(r.outcome) << " (" << r.detail << ")";
    expectUntouched("write failure");
}

// These wrappers reduce the result to a bool. An escaping exception would fail the test, so a
// refused address and a dead port must both come back as false, with the file unchanged.
TEST(DownloadWrappers, AnswerFalseWithoutRaising) {
    TempDir d;
    std::string local = d.file("tools_map.json");
    testutil::writeFile(local, "{\"ToolsMap_Version\": 0.3}");
    EXPECT_FALSE(download_tools_map(0.3, "http://127.0.0.1:1/tools_map.json", local));
    EXPECT_FALSE(download_regex_map(0.32, "https://127.0.0.1:1/regex_map.json", local));
    EXPECT_EQ(testutil::readFile(local), "{\"ToolsMap_Version\": 0.3}");
}

TEST(Signature, VerifiesOnlyTheSignedBytesWithTheRightKey) {
    SigningKey key, other;
    const std::string data = "{\"ToolsMap_Version\": 0.4}";
    std::string sig = key.sign(data);
    EXPECT_TRUE(catalogue::verifySignature(data, sig, key.publicKey()));
    // Blanks and line ends around the signature are ignored, so a signature file may end in a line
    // break. The signed data gets no such leniency: one added newline in it is refused on the next
    // line.
    EXPECT_TRUE(catalogue::verifySignature(data, "  " + sig + "\r\n", key.publicKey()));
    EXPECT_FALSE(catalogue::verifySignature(data + "\n", sig, key.publicKey()));
    EXPECT_FALSE(catalogue::verifySignature(data, sig, other.publicKey()));
    EXPECT_FALSE(catalogue::verifySignature(data, other.sign(data), key.publicKey()));
    EXPECT_FALSE(catalogue::verifySignature(data, "", key.publicKey()));
    // Forty characters are ten whole base64 groups, so the cut text still decodes, to 30 bytes,
    // but is no longer the whole signature.
    EXPECT_FALSE(catalogue::verifySignature(data, sig.substr(0, 40), key.publicKey()));
    // An empty or undecodable public key gives false, not an exception.
    EXPECT_FALSE(catalogue::verifySignature(data, sig, ""));
    EXPECT_FALSE(catalogue::verifySignature(data, sig, "not base64"));
    // the key built into the program is the maker's: it verifies a text the
    // maker signed with scripts/sign-catalogue.sh
    const std::string shipped = catalogue::defaultDownloadOptions().public_key;
    // Text and signature belong together with the built-in key: replacing that key means signing
    // this same text again and updating the signature here.
    EXPECT_TRUE(catalogue::verifySignature(
        "Data.zerav catalogue signing key",
        "x2RwO6uzB0NUZo3Gzd4PA7RBGRhlc4UvNHaSnAETmbt/mx+cIONMKhYmo2IO0nKHj31kWqOqEtHmZfgMJ14wDA==", shipped));
    EXPECT_FALSE(catalogue::verifySignature(data, sig, shipped));
}

}  // namespace
