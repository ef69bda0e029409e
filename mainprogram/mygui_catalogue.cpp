// The main window's catalogue update: newer signed catalogues from the maker's
// site replace the local files, which are read at the next start.
#include <charconv>
#include <optional>
#include <stdexcept>

#include "mainprogram/catalogue_update.h"
#include "mainprogram/mygui.h"
#include "myutil/log.h"
#include "myutil/pyhost_control.h"
#include "myutil/tk.h"

namespace {

// Gives a reason only for the outcomes listed; any other value yields an empty string, so callers
// ask failed() before using the text.
std::string reasonText(const TextLookup& t, catalogue::Outcome o) {
    using catalogue::Outcome;
    switch (o) {
        case Outcome::BadAddress: return t.getLanguageWord("Pop_Hints", "update_fail_address", "下载地址不是HTTPS地址");
        case Outcome::FetchFailed: return t.getLanguageWord("Pop_Hints", "update_fail_fetch", "无法下载");
        case Outcome::TimedOut: return t.getLanguageWord("Pop_Hints", "update_fail_timeout", "下载超时");
        case Outcome::TooLarge: return t.getLanguageWord("Pop_Hints", "update_fail_too_large", "文件过大");
        case Outcome::NotCatalogue:
            return t.getLanguageWord("Pop_Hints", "update_fail_not_catalogue", "下载的不是有效的目录文件");
        case Outcome::SignatureMissing:
            return t.getLanguageWord("Pop_Hints", "update_fail_no_signature", "缺少签名文件");
        case Outcome::SignatureInvalid:
            return t.getLanguageWord("Pop_Hints", "update_fail_bad_signature", "签名校验失败");
        case Outcome::WriteFailed: return t.getLanguageWord("Pop_Hints", "update_fail_write", "无法写入本地文件");
        default: return {};
    }
}

// "name: reason", with the full-width colon (and no blank to wrap at) after a
// Chinese name.
std::string failureLine(const std::string& name, const std::string& reason) {
    // Any byte of 0x80 or above marks the name as non-ASCII, as every byte of a Chinese character
    // in UTF-8 does. The loop variable is unsigned because a signed char would hold such bytes as
    // negatives, and they would pass the test.
    bool ascii = true;
    for (unsigned char c : name) ascii = ascii && c < 0x80;
    return "\n" + name + (ascii ? ": " : "：") + reason;
}

// Each failed download adds one line that starts with its own newline, tools before regex, so the
// result can be appended directly to a message. With no failure it is empty and the message stays
// as it was.
std::string failureLines(const TextLookup& t, const catalogue::DownloadResult& tools,
                         const catalogue::DownloadResult& regex) {
    std::string lines;
    if (tools.failed())
        lines += failureLine(t.getLanguageWord("Pop_Hints", "update_toolsmap_tools", "工具目录"),
                             reasonText(t, tools.outcome));
    if (regex.failed())
        lines += failureLine(t.getLanguageWord("Pop_Hints", "update_toolsmap_regex", "正则目录"),
                             reasonText(t, regex.outcome));
    return lines;
}

double versionNumber(const std::string& text) {
    double v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // The number must use up the whole text: "1.25" passes, while "1.25b" stops at the b and
    // throws. Empty text or a leading blank also throws, since from_chars skips no white space.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        throw std::runtime_error("catalogue version is not a number: " + text);
    return v;
}

}  // namespace

// The order of the tests matters. One replaced file is enough for the success message, so if tools
// was replaced and regex failed, the user sees success plus one failure line. The warning, which
// says the local files are unchanged, is reached only when neither was replaced.
CatalogueUpdateMessage catalogueUpdateMessage(const TextLookup& t, const catalogue::DownloadResult& tools,
                                              const catalogue::DownloadResult& regex) {
    if (tools.replaced() || regex.replaced())
        return {"info", t.getLanguageWord("Pop_Hints", "update_toolsmap_ok", "更新成功"),
                t.getLanguageWord("Pop_Hints", "update_toolsmap_hint", "工具内核更新成功，重新启动软件后将更新。") +
                    failureLines(t, tools, regex)};
    if (tools.failed() || regex.failed())
        return {"warning", t.getLanguageWord("Pop_Hints", "update_toolsmap_fail", "更新失败"),
                t.getLanguageWord("Pop_Hints", "update_toolsmap_fail_hint", "工具内核更新失败，本地文件未改动。") +
                    failureLines(t, tools, regex)};
    return {"info", t.getLanguageWord("Pop_Hints", "update_toolsmap_ok", "更新状态"),
            t.getLanguageWord("Pop_Hints", "update_toolsmap_hint1", "工具内核已是最新，无需更新。")};
}

void myGUI::getToolsMapJsonFile(int) {
    try {
        const catalogue::UpdateSettings& s = catalogue::updateSettings();
        auto& tcl = tk::Interp::get();
        // The window waits for the downloads (each bounded by its time-outs).
        struct BusyCursor {
            tk::Interp& tcl;
            const std::string& w;
            // Only references are kept, so the interpreter and the window name must outlive this
            // object. Idle work is run at once so that the cursor can change before the downloads
            // block the window.
            BusyCursor(tk::Interp& t, const std::string& window) : tcl(t), w(window) {
                tcl.tryCall({w, "configure", "-cursor", "watch"});
                tcl.updateIdle();
            }
            ~BusyCursor() { tcl.tryCall({w, "configure", "-cursor", ""}); }
        };
        // Being optional, the cursor can be put back by hand before the message box opens, while
        // an exception still restores it through the destructor.
        std::optional<BusyCursor> busy;
        busy.emplace(tcl, root);
        // Declared outside the inner block because the results are needed after the lock has been
        // taken back.
        catalogue::DownloadResult tools, regex;
        {
            // nothing of the interpreter is touched while the downloads run
            pyhost::Unlocked unlocked;
            // The two downloads run one after the other, and a failed outcome for tools does not
            // keep regex from being tried. A version text that is no number throws instead and
            // leaves for the handler below. The inner block is unwound first, so the cursor is
            // again restored outside the unlocked section.
            tools = catalogue::downloadCatalogue("ToolsMap_Version", versionNumber(tools_map_version), s.tools_url,
                                                 s.tools_file, s.options);
            regex = catalogue::downloadCatalogue("RegexMap_Version", versionNumber(regex_map_version), s.regex_url,
                                                 s.regex_file, s.options);
        }
        busy.reset();
        // The detail goes to the log only; the message box shows the shorter reason chosen from
        // the outcome.
        for (const auto* r : {&tools, &regex})
            if (r->failed()) zlog::info("在线更新目录文件失败:" + r->detail);
        CatalogueUpdateMessage m = catalogueUpdateMessage(*this, tools, regex);
        tcl.callBlocking({"tk_messageBox", "-parent", root, "-icon", m.icon, "-type", "ok", "-title", m.title,
                          "-message", m.text});
    } catch (const std::exception& e) {
        // Standard exceptions end here with a log entry and no message box, so they do not reach
        // whoever invoked the command.
        zlog::info("在线更新ToolsMap Json文件出现异常:" + pyhost::messageOf(e));
    }
}
