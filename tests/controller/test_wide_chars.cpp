// Characters beyond U+FFFF (emoji, rare CJK characters such as 𠮷) as the
// user gives them through the window: picked in Tk's own file dialogs, typed
// into the rename prompt, the command line and a tool form. Tk holds them as
// surrogate pairs; the program gets them as the characters they are.
#include <gtest/gtest.h>

#include <filesystem>

#include "controller_fixture.h"

using namespace ctltest;
using testutil::typedText;

// A namespace of its own: the test program is compiled as one unit.
namespace wide_chars_test {

namespace {

py::object engineFrame(const std::string& name) { return pyvalues::object(controller().mycsv->frameOf(name)); }

std::string columnsOf(const std::string& name) {
    return pyhost::repr(engineFrame(name).attr("columns").attr("tolist")());
}

int rowOf(AppWindow& w, const std::string& name) {
    const auto names = *w.gui().FilenamesinListbox;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    ADD_FAILURE() << "not listed: " << name;
    return 0;
}

// Puts text into an entry or combo box as typed by the user.
void typeInto(const std::string& widget, const std::string& text) {
    if (tcl().call({"winfo", "class", widget}) == "TCombobox") {
        tcl().call({widget, "set", typedText(text)});
    } else {
        tcl().call({widget, "delete", 0, "end"});
        tcl().call({widget, "insert", 0, typedText(text)});
    }
}

// Goes to dir in Tk's file dialog, selects the files named in its list (or
// types a name into its entry) and presses its OK button.
void fillFileDialog(const std::string& dialog, const std::string& dir, const std::vector<std::string>& pick,
                    const std::string& typed) {
    const std::string data = "::tk::dialog::file::" + tcl().call({"winfo", "name", dialog});
    tcl().call({"set", data + "(selectPath)", dir});
    tcl().call({"update", "idletasks"});  // the folder's listing
    const std::string icons = tcl().call({"set", data + "(icons)"});
    const long long n = tcl().callObj({icons, "index", "end"}).toInt();
    for (long long i = 0; i < n; ++i) {
        const std::string shown = tcl().call({icons, "get", i});
        if (std::find(pick.begin(), pick.end(), shown) != pick.end()) tcl().call({icons, "selection", "set", i});
    }
    if (!pick.empty()) tcl().call({"::tk::dialog::file::ListBrowse", dialog});
    if (!typed.empty()) typeInto(tcl().call({"set", data + "(ent)"}), typed);
    tcl().call({tcl().call({"set", data + "(okBtn)"}), "invoke"});
}

// Answers the next file dialog of Tk's own over owner as a user does (see
// fillFileDialog).
std::shared_ptr<Expect> answerFileDialog(const std::string& owner, const std::string& dir,
                                         std::vector<std::string> pick, std::string typed = "") {
    auto expect = std::make_shared<Expect>();
    const std::string dialog = owner + ".__tk_filedialog";
    auto name = std::make_shared<std::string>();
    auto tries = std::make_shared<int>(0);
    *name = tcl().createCommand([=](const tk::Args&) -> std::string {
        if (!tcl().windowExists(dialog) || tcl().call({"winfo", "ismapped", dialog}) != "1") {
            if (++*tries < 500) tcl().call({"after", 20, *name});
            return {};
        }
        expect->seen = true;
        tcl().call({"after", "idle", std::vector<std::string>{"rename", *name, ""}});
        // with copies: the command, and with it this function, may be gone meanwhile
        fillFileDialog(std::string(dialog), std::string(dir), std::vector<std::string>(pick), std::string(typed));
        return {};
    });
    tcl().call({"after", 20, *name});
    return expect;
}

std::shared_ptr<Expect> acceptOpenSettings() {
    return onDialog("文件参数", [](const std::string& top) { tcl().call({button(top, "确定"), "invoke"}); });
}

}  // namespace

TEST(WideChars, OpenSaveRenameCommandAndToolForm) {
    AppWindow w;
    Boxes boxes;
    myGUI& g = w.gui();
    const std::string rare = w.file("𠮷野家.csv"), plain = w.file("plain.csv");
    testutil::writeFile(rare, "😀a,b\n1,x\n2,y\n");
    testutil::writeFile(plain, "k\n7\n");

    // both files picked in Tk's file dialog: both open
    auto picked = answerFileDialog(g.root, w.dir(), {"𠮷野家.csv", "plain.csv"});
    auto settings = acceptOpenSettings();
    w.press(g.top_open_button);
    ASSERT_TRUE(picked->seen);
    ASSERT_TRUE(settings->seen);
    EXPECT_TRUE(boxes.shown.empty()) << (boxes.shown.empty() ? "" : boxes.shown[0].message);
    EXPECT_EQ(registered(), (std::vector<std::string>{rare, plain}));
    EXPECT_EQ(w.rows(), (std::vector<std::string>{"𠮷野家.csv", "plain.csv"}));
    w.pick(rowOf(w, rare));
    EXPECT_EQ(w.columnsShown(), (std::vector<std::string>{"😀a", "b"}));
    EXPECT_NE(w.dataText().find("😀a"), std::string::npos);

    // a typed command naming such a column
    typeInto(g.command_line, "df['😀']=1");
    w.press(g.command_button);
    EXPECT_EQ(columnsOf(rare), "['😀a', 'b', '😀']");

    // a tool form's value: the columns whose names hold the emoji
    w.pick(rowOf(w, rare));
    w.press(w.buttonLabelled("开表操作"));
    auto form = onDialog("参数设置-找出那些列名含特定行或列", [](const std::string& top) {
        typeInto(widgets(top, "Entry").at(0), "😀");
        tcl().call({button(top, "确定"), "invoke"});
    });
    w.press(w.buttonLabelled("找列名特殊列"));
    ASSERT_TRUE(form->seen);
    EXPECT_EQ(columnsOf(rare + "(找列名特殊列)"), "['😀a', '😀']");

    // saved to a path named with such characters, typed into Tk's save dialog
    w.pick(rowOf(w, plain));
    auto saved = answerFileDialog(g.root, w.dir(), {}, "😀结果.csv");
    w.press(g.top_save_button);
    ASSERT_TRUE(saved->seen);
    EXPECT_NE(w.statusText().find("保存文件操作成功"), std::string::npos) << w.statusText();
    EXPECT_EQ(testutil::readFile(w.file("😀结果.csv")), ",k\n0,7\n");

    // renamed in the prompt to such a name
    w.pick(rowOf(w, rare));
    auto prompt = onDialog("修改名称", [](const std::string& top) {
        typeInto(widgets(top, "Entry").at(0), "表😀𠮷");
        tcl().call({button(top, "OK"), "invoke"});
    });
    w.renameFromMenu();
    ASSERT_TRUE(prompt->seen);
    EXPECT_FALSE(engineFrame("表😀𠮷").is_none());
    EXPECT_NE(std::find(registered().begin(), registered().end(), "表😀𠮷"), registered().end());
    EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace wide_chars_test
