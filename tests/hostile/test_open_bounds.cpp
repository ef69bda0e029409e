// Inputs that would make opening run without end, through the real window:
// a workbook that unpacks to far more than it weighs (a zip bomb) and a text
// file with one enormous line are refused before any reader runs, with a
// message that names the bound; files within the bounds open as before. The
// bounds come from the test's config.ini ([Limits], in megabytes).
#include <gtest/gtest.h>

#include <chrono>

#include "controller/controller_fixture.h"
#include "hostile_busy_fixture.h"

using namespace ctltest;

// A namespace of its own: the test program is compiled as one unit.
namespace open_bounds_test {

namespace {

// Writes the test files with the interpreter (openpyxl, zipfile).
constexpr const char* kMakeFiles = R"PY(
import openpyxl, zipfile

def book(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "S"
    ws.append(["k", "v"])
    ws.append([1, "a"])
    wb.save(path)

def _members(path):
    with zipfile.ZipFile(path) as z:
        return [(i.filename, z.read(i.filename)) for i in z.infolist()]

SHEET = "xl/worksheets/sheet1.xml"

def padded(src, path, pad, method=zipfile.ZIP_DEFLATED):
    # The same workbook, its sheet carrying pad bytes of blanks in a comment:
    # a few kilobytes on disk, pad bytes unpacked.
    with zipfile.ZipFile(path, "w") as out:
        for name, data in _members(src):
            if name == SHEET:
                data = data.replace(b"<sheetData>", b"<!--" + b" " * pad + b"--><sheetData>", 1)
            out.writestr(name, data, compress_type=method)

def understate(path, name, size):
    # The zip directory (and the local header) state size for the member.
    data = bytearray(open(path, "rb").read())
    i = 0
    while True:
        i = data.find(b"PK\x01\x02", i)
        if i < 0:
            break
        n = int.from_bytes(data[i + 28:i + 30], "little")
        if bytes(data[i + 46:i + 46 + n]) == name.encode():
            data[i + 24:i + 28] = size.to_bytes(4, "little")
            local = int.from_bytes(data[i + 42:i + 46], "little")
            data[local + 22:local + 26] = size.to_bytes(4, "little")
        i += 4
    open(path, "wb").write(bytes(data))
)PY";

// The namespace of kMakeFiles, made once (it lives as long as the interpreter).
py::dict& makers() {
    static py::dict* ns = nullptr;
    if (!ns) {
        ns = new py::dict();
        (*ns)["__builtins__"] = py::module_::import("builtins");
        pyhost::run(kMakeFiles, "exec", *ns, *ns);
    }
    return *ns;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A window whose bounds are 1 MB for both.
Options smallBounds() {
    Options o;
    o.settings = {{"workbook_unpacked_mb", "1"}, {"text_line_mb", "1"}};
    return o;
}

// Opens path through the window with the dialog's default settings; answers
// the error box's text ("" when none showed).
std::string openThroughWindow(AppWindow& w, Boxes& boxes, Pickers& pickers, const std::string& path) {
    boxes.shown.clear();
    pickers.answers = {{path}};
    auto settings = onDialog("文件参数", [](const std::string& top) { tcl().call({button(top, "确定"), "invoke"}); });
    w.press(w.gui().top_open_button);
    EXPECT_TRUE(settings->seen);
    for (const auto& b : boxes.shown)
        if (b.icon == "error") return b.message;
    return "";
}

}  // namespace

TEST(OpenBounds, OversizedInputsAreRefusedBeforeAnyReaderRuns) {
    AppWindow w(smallBounds());
    Boxes boxes;
    Pickers pickers;
    const std::string small = w.file("small.xlsx");
    makers()["book"](small);

    struct Case {
        std::string name;
        std::function<void(const std::string&)> make;
        std::string refusal;  // a part of the error box's text; "" when the file opens
        std::string detail;   // another part of it
    } cases[] = {
        // a bomb: 3 MB unpacked from a few kilobytes
        {"bomb.xlsx", [&](const std::string& p) { makers()["padded"](small, p, 3 << 20); },
         "工作簿解压后过大，不予打开", "[Limits] workbook_unpacked_mb"},
        // within the bound
        {"fine.xlsx", [&](const std::string& p) { makers()["padded"](small, p, 200 << 10); }, "", ""},
        // a member packed as no workbook is
        {"lzma.xlsx",
         [&](const std::string& p) {
             makers()["padded"](small, p, 10, py::module_::import("zipfile").attr("ZIP_LZMA"));
         },
         "工作簿中有成员使用了不支持的压缩方式", "xl/worksheets/sheet1.xml"},
        // a line of 1.5 MB in the second line
        {"long.csv", [](const std::string& p) { testutil::writeFile(p, "a,b\n" + std::string(3 << 19, 'x') + ",1\n"); },
         "文件中有一行过长，不予打开", "2, 1.0 MB"},
        // the same after lines ended by "\r" alone: the third line
        {"long_cr.txt",
         [](const std::string& p) { testutil::writeFile(p, "a,b\r1,2\r" + std::string(3 << 19, 'y') + ",1\r"); },
         "文件中有一行过长，不予打开", "3, 1.0 MB"},
        // a file larger than the bound, every line short
        {"many.csv",
         [](const std::string& p) {
             std::string t = "a,b\n";
             while (t.size() < (3u << 19)) t += "12345,67890\r\n";
             testutil::writeFile(p, t);
         },
         "", ""},
        // the same with lines ended by "\r" alone: no "\n" in the whole file
        {"many_cr.txt",
         [](const std::string& p) {
             std::string t = "a,b\r";
             while (t.size() < (3u << 19)) t += "12345,67890\r";
             testutil::writeFile(p, t);
         },
         "", ""},
    };
    for (const auto& c : cases) {
        const std::string path = w.file(c.name);
        c.make(path);
        const auto start = std::chrono::steady_clock::now();
        const std::string error = openThroughWindow(w, boxes, pickers, path);
        EXPECT_LT(hostile_busy::since(start), 10.0) << c.name;
        if (c.refusal.empty()) {
            EXPECT_EQ(error, "") << c.name;
        } else {
            EXPECT_TRUE(contains(error, c.refusal)) << c.name << ": " << error;
            EXPECT_TRUE(contains(error, c.detail)) << c.name << ": " << error;
        }
        bool opened = false;
        for (const auto& r : w.rows()) opened = opened || contains(r, c.name);
        EXPECT_EQ(opened, c.refusal.empty()) << c.name;
    }
}

TEST(OpenBounds, AMemberThatUnpacksBeyondItsStatedSizeIsNotRead) {
    // The directory claims 2000 bytes for a sheet that unpacks to 20 MB: the
    // reader stops at the stated size (and the checksum then fails), so the
    // stated sizes bound what opening unpacks. A reader that unpacked the
    // whole member would open this workbook.
    AppWindow w(smallBounds());
    Boxes boxes;
    Pickers pickers;
    const std::string small = w.file("small.xlsx");
    const std::string liar = w.file("liar.xlsx");
    makers()["book"](small);
    makers()["padded"](small, liar, 20 << 20);
    makers()["understate"](liar, "xl/worksheets/sheet1.xml", 2000);
    const std::string error = openThroughWindow(w, boxes, pickers, liar);
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(w.rows().empty());
}

TEST(OpenBounds, TheDefaultBoundsLetOrdinaryFilesOpen) {
    // The shipped settings: a workbook and a text file of ordinary size open.
    AppWindow w;
    Boxes boxes;
    Pickers pickers;
    const std::string book = w.file("book.xlsx");
    makers()["book"](book);
    const std::string text = w.file("t.csv");
    testutil::writeFile(text, "a,b\n" + std::string(1 << 20, 'z') + ",2\n");
    EXPECT_EQ(openThroughWindow(w, boxes, pickers, book), "");
    EXPECT_EQ(openThroughWindow(w, boxes, pickers, text), "");
    EXPECT_EQ(w.rows().size(), 2u);
    const auto& limits = controller().mycsv->openLimits();
    EXPECT_EQ(limits.workbookUnpacked, std::uint64_t(2048) << 20);
    EXPECT_EQ(limits.textLine, std::uint64_t(256) << 20);
}

}  // namespace open_bounds_test
