// The main window's catalogue update: which message it shows for the outcomes
// of its two downloads, and the whole command run against a test site.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "catalogue_server.h"
#include "common/testutil.h"
#include "mainprogram/catalogue_update.h"
#include "mainprogram/mygui.h"
#include "myutil/log.h"
#include "myutil/tk.h"

using catalogue::DownloadResult;
using catalogue::Outcome;
using catalogue_test::CatalogueServer;
using catalogue_test::Page;
using catalogue_test::SigningKey;
using testutil::TempDir;
namespace fs = std::filesystem;

// A namespace of its own: the test program is compiled as one unit.
namespace update_test {

namespace {

// Every result built here carries the same detail text, and no expected message in the table below
// contains it. The exact comparisons therefore also show that the detail stays out of the box.
DownloadResult res(Outcome o) { return DownloadResult{o, "detail"}; }

// The expected texts are compared whole, so a changed line break or an extra reason line fails as
// well. A catalogue that is merely not newer adds no line of its own.
TEST(CatalogueUpdateMessage, OneMessagePerOutcome) {
    testutil::DefaultTexts zh;
    struct Case {
        Outcome tools, regex;
        const char* icon;
        const char* title;
        const char* text;
    } cases[] = {
        {Outcome::Replaced, Outcome::NotNewer, "info", "更新成功", "工具内核更新成功，重新启动软件后将更新。"},
        {Outcome::NotNewer, Outcome::Replaced, "info", "更新成功", "工具内核更新成功，重新启动软件后将更新。"},
        {Outcome::Replaced, Outcome::Replaced, "info", "更新成功", "工具内核更新成功，重新启动软件后将更新。"},
        {Outcome::NotNewer, Outcome::NotNewer, "info", "更新状态", "工具内核已是最新，无需更新。"},
        // a failure is never reported as "up to date"
        {Outcome::FetchFailed, Outcome::FetchFailed, "warning", "更新失败",
         "工具内核更新失败，本地文件未改动。\n工具目录：无法下载\n正则目录：无法下载"},
        {Outcome::SignatureInvalid, Outcome::NotNewer, "warning", "更新失败",
         "工具内核更新失败，本地文件未改动。\n工具目录：签名校验失败"},
        {Outcome::NotNewer, Outcome::TimedOut, "warning", "更新失败", "工具内核更新失败，本地文件未改动。\n正则目录：下载超时"},
        // one replaced, the other failed: success, and the failure named
        {Outcome::Replaced, Outcome::SignatureMissing, "info", "更新成功",
         "工具内核更新成功，重新启动软件后将更新。\n正则目录：缺少签名文件"},
    };
    for (const auto& c : cases) {
        auto m = catalogueUpdateMessage(zh, res(c.tools), res(c.regex));
        EXPECT_EQ(m.icon, c.icon) << c.text;
        EXPECT_EQ(m.title, c.title) << c.text;
        EXPECT_EQ(m.text, c.text);
    }
    // every failure has its own reason text
    std::set<std::string> reasons;
    // The second catalogue is held at NotNewer, which adds no line, so two texts can differ only
    // in the reason given for the tools catalogue. The set drops equal texts: if two outcomes
    // shared a reason, its size would be 7.
    for (Outcome o : {Outcome::BadAddress, Outcome::FetchFailed, Outcome::TimedOut, Outcome::TooLarge,
                      Outcome::NotCatalogue, Outcome::SignatureMissing, Outcome::SignatureInvalid,
                      Outcome::WriteFailed})
        reasons.insert(catalogueUpdateMessage(zh, res(o), res(Outcome::NotNewer)).text);
    EXPECT_EQ(reasons.size(), 8u);
}

// A window folder: the shipped settings (in the given language) and catalogues.
struct WindowDir {
    TempDir dir;
    // Held by pointer because the working directory may change only after the constructor body has
    // filled the folder. Being declared after dir, it is also destroyed before it.
    std::unique_ptr<testutil::ScopedCwd> cwd;
    explicit WindowDir(int lang) {
        std::string config = testutil::readFile(testutil::sourceDir() + "/config.ini");
        // The leading newline ties the match to the start of a line, so a longer key that ends in
        // "lang" is not hit. If the setting were absent, p would be npos and replace would throw
        // std::out_of_range.
        auto p = config.find("\nlang = ");
        // The search for the line's end starts at p + 1 to step over the newline that the match
        // begins with; from p it would find that one and replace nothing. For "\nlang = 0\n" with
        // p at 0, the end is at 9, so nine characters are exchanged and the closing newline stays.
        config.replace(p, config.find('\n', p + 1) - p, "\nlang = " + std::to_string(lang));
        testutil::writeFile(dir.file("config.ini"), config);
        fs::copy(testutil::sourceDir() + "/mydata", dir.file("mydata"), fs::copy_options::recursive);
        // From here on, relative paths such as "mydata/tools_map.json" and the "./mydata" targets
        // of the update settings mean this folder's copies, not the shipped files.
        cwd = std::make_unique<testutil::ScopedCwd>(dir.path());
    }
};

TEST(CatalogueUpdateMessage, EnglishTextsComeFromTheSettingsFile) {
    WindowDir w(1);
    myGUI gui(".", {});
    testutil::CaptureFd err(2);
    zlog::configure(zlog::Level::Info, "");
    // Both catalogues fail, so one message checks the heading and both catalogue labels in
    // English.
    auto failed = catalogueUpdateMessage(gui, res(Outcome::SignatureInvalid), res(Outcome::TooLarge));
    EXPECT_EQ(failed.title, "Update Failed");
    EXPECT_EQ(failed.text,
              "The catalogue update failed; the local files are unchanged.\n"
              "Tools catalogue: The signature does not verify\nPatterns catalogue: The file is too large");
    auto current = catalogueUpdateMessage(gui, res(Outcome::NotNewer), res(Outcome::NotNewer));
    EXPECT_EQ(current.text, "Tool catalogues are up to date, nothing to update.");
    // The returned messages are not looked at: the calls only make every text be looked up. With
    // SignatureInvalid and TooLarge above, all eight failure outcomes have then been used, and
    // Replaced brings in the success texts.
    for (Outcome o : {Outcome::BadAddress, Outcome::FetchFailed, Outcome::TimedOut, Outcome::NotCatalogue,
                      Outcome::SignatureMissing, Outcome::WriteFailed})
        catalogueUpdateMessage(gui, res(o), res(Outcome::Replaced));
    EXPECT_EQ(err.text().find("读取语言内容出现异常"), std::string::npos) << "a text is missing from config.ini";
}

// Answers the next message box with OK and keeps its title and text.
class BoxAnswerer {
public:
    // The box holds up the command that opens it while Tk events go on running. The answer
    // therefore comes from a timer, and the object must be built before the command is started.
    BoxAnswerer() : tcl_(tk::Interp::get()) {
        cmd_ = tcl_.createCommand([this](const tk::Args&) -> std::string {
            const std::string w = ".__tk__messagebox";
            if (tcl_.windowExists(w)) {
                // Title and text are read before OK is invoked, because pressing it ends the box
                // and its widgets.
                title_ = tcl_.call({"wm", "title", w});
                text_ = tcl_.call({w + ".msg", "cget", "-text"});
                ++shown_;
                tcl_.call({w + ".ok", "invoke"});
                // No new timer is set after an answer, so one object answers one box at most, and
                // the empty id tells the destructor that nothing is left to cancel.
                pending_.clear();
            } else if (++tries_ < 400) {
                // Polling is bounded: the 400th call without a box sets no further timer, which
                // gives up after about 400 * 25 ms = 10 s.
                pending_ = tcl_.call({"after", 25, cmd_});
            }
            return {};
        });
        pending_ = tcl_.call({"after", 25, cmd_});
    }
    ~BoxAnswerer() {
        // The timer goes before the command it names; otherwise it could fire later and call a
        // command that has been deleted.
        if (!pending_.empty()) tcl_.tryCall({"after", "cancel", pending_});
        tcl_.deleteCommand(cmd_);
    }
    int shown() const { return shown_; }
    const std::string& title() const { return title_; }
    const std::string& text() const { return text_; }

private:
    tk::Interp& tcl_;
    std::string cmd_, pending_, title_, text_;
    int shown_ = 0, tries_ = 0;
};

class CatalogueUpdateCommand : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testutil::ensureTk());
        // updateSettings() gives access to shared settings that outlive the test, so a copy is
        // taken before the first change.
        saved_ = catalogue::updateSettings();
        auto& s = catalogue::updateSettings();
        s.tools_url = server_.url("/data.zerav/tools_map.json");
        s.regex_url = server_.url("/data.zerav/regex_map.json");
        s.tools_file = "./mydata/tools_map.json";
        s.regex_file = "./mydata/regex_map.json";
        // serve() signs with the same key_, so its signatures match this public key.
        s.options.public_key = key_.publicKey();
        s.options.ca_file = server_.caFile();
        s.options.total_timeout_ms = 5000;
    }
    // Puts back the whole structure, which also undoes addresses that a test body changed itself.
    void TearDown() override { catalogue::updateSettings() = saved_; }

    // The name must be one of the two file names in the SetUp addresses. Without a signature, the
    // ".sig" page is removed, so one left by an earlier call for the same name cannot vouch for
    // the new body.
    void serve(const std::string& name, const std::string& body, bool signedToo = true) {
        server_.put("/data.zerav/" + name, Page{200, body});
        if (signedToo)
            server_.put("/data.zerav/" + name + ".sig", Page{200, key_.sign(body)});
        else
            server_.remove("/data.zerav/" + name + ".sig");
    }

    CatalogueServer server_;
    SigningKey key_;
    catalogue::UpdateSettings saved_;
};

TEST_F(CatalogueUpdateCommand, OnlyTheNewerCatalogueIsReplaced) {
    WindowDir w(0);
    myGUI gui(".", {});
    const std::string shippedRegex = testutil::readFile("mydata/regex_map.json");
    // 0.31 is just above the 0.3 that the window reads at start. DF_Tools is empty here, so the 23
    // entries checked later can only come from the old catalogue.
    const std::string newTools = "{\"ToolsMap_Version\": 0.31, \"DF_Tools\": {}, \"Column_Tools\": {}, \"Row_Tools\": {}}";
    serve("tools_map.json", newTools);
    serve("regex_map.json", "{\"RegexMap_Version\": 0.32}");  // same version
    {
        BoxAnswerer box;
        // The call returns after both downloads and the answered box, so the files can be checked
        // straight away.
        gui.getToolsMapJsonFile(0);
        EXPECT_EQ(box.shown(), 1);
        EXPECT_EQ(box.title(), "更新成功");
        EXPECT_EQ(box.text(), "工具内核更新成功，重新启动软件后将更新。");
    }
    EXPECT_EQ(testutil::readFile("mydata/tools_map.json"), newTools);
    EXPECT_EQ(testutil::readFile("mydata/regex_map.json"), shippedRegex);
    // nothing is reloaded during the run
    EXPECT_EQ(gui.tools_map_version, "0.3");
    EXPECT_EQ(gui.tools_map["DF_Tools"].size(), 23u);
    // a second update compares with the start-up version again
    {
        // A fresh answerer is needed for the second box. The file already holds 0.31, but the
        // window still counts 0.3 as its version, so the same download is newer once more and
        // success is reported again.
        BoxAnswerer box;
        gui.getToolsMapJsonFile(0);
        EXPECT_EQ(box.title(), "更新成功");
    }
    // and the next start reads the new catalogue
    myGUI next(".", {});
    EXPECT_EQ(next.tools_map_version, "0.31");
}

TEST_F(CatalogueUpdateCommand, CurrentCataloguesAreUpToDate) {
    WindowDir w(0);
    myGUI gui(".", {});
    // The tools version equals the window's 0.3 and the patterns version is lower than the 0.32
    // served above as the same one, so both an equal and an older catalogue are covered.
    serve("tools_map.json", "{\"ToolsMap_Version\": 0.3}");
    serve("regex_map.json", "{\"RegexMap_Version\": 0.1}");
    BoxAnswerer box;
    gui.getToolsMapJsonFile(0);
    EXPECT_EQ(box.title(), "更新状态");
    EXPECT_EQ(box.text(), "工具内核已是最新，无需更新。");
}

TEST_F(CatalogueUpdateCommand, FailuresAreReportedAsFailures) {
    WindowDir w(0);
    myGUI gui(".", {});
    const std::string tools = testutil::readFile("mydata/tools_map.json");
    const std::string regex = testutil::readFile("mydata/regex_map.json");
    // Version 9 would count as newer, so the missing signature is what keeps this catalogue from
    // being installed.
    serve("tools_map.json", "{\"ToolsMap_Version\": 9, \"DF_Tools\": {}, \"Column_Tools\": {}, \"Row_Tools\": {}}",
          false);
    server_.remove("/data.zerav/regex_map.json");
    testutil::CaptureFd err(2);
    zlog::configure(zlog::Level::Info, "");
    {
        BoxAnswerer box;
        gui.getToolsMapJsonFile(0);
        EXPECT_EQ(box.title(), "更新失败");
        EXPECT_EQ(box.text(), "工具内核更新失败，本地文件未改动。\n工具目录：缺少签名文件\n正则目录：无法下载");
    }
    EXPECT_EQ(testutil::readFile("mydata/tools_map.json"), tools);
    EXPECT_EQ(testutil::readFile("mydata/regex_map.json"), regex);
    std::string log = err.text();
    // The detail that the box leaves out goes to the log, which is why stderr is captured before
    // the update runs.
    EXPECT_NE(log.find("在线更新目录文件失败:no signature at"), std::string::npos) << log;

    // the site cannot be reached at all
    auto& s = catalogue::updateSettings();
    // Port 1 on the local machine is expected to refuse the connection. The user sees the same
    // reason as for a missing page, now for both catalogues.
    s.tools_url = "https://127.0.0.1:1/data.zerav/tools_map.json";
    s.regex_url = "https://127.0.0.1:1/data.zerav/regex_map.json";
    BoxAnswerer box;
    gui.getToolsMapJsonFile(0);
    EXPECT_EQ(box.title(), "更新失败");
    EXPECT_EQ(box.text(), "工具内核更新失败，本地文件未改动。\n工具目录：无法下载\n正则目录：无法下载");
}

}  // namespace

}  // namespace update_test
