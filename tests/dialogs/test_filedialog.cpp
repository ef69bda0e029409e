// The file pickers: Tk's open and save-as dialogs driven like a user would,
// from a timer that runs inside their wait.
#include <gtest/gtest.h>

#include "dialog_helpers.h"

using namespace dlgtest;

namespace {

// Once the picker shows, types `text` into its name field and presses OK, or
// presses Cancel when text is null.
void answerPicker(const char* text) {
    auto name = std::make_shared<std::string>();
    std::string typed = text ? text : "";
    bool cancel = text == nullptr;
    *name = tcl().createCommand([name, typed, cancel](const tk::Args&) -> std::string {
        const std::string w = ".__tk_filedialog";
        if (tcl().windowExists(w) && tcl().call({"winfo", "ismapped", w}) == "1") {
            if (cancel) {
                tcl().call({w + ".contents.f2.cancel", "invoke"});
            } else {
                tcl().call({w + ".contents.f2.ent", "delete", 0, "end"});
                tcl().call({w + ".contents.f2.ent", "insert", 0, typed});
                tcl().call({w + ".contents.f2.ok", "invoke"});
            }
            tcl().call({"after", "idle", std::vector<std::string>{"rename", *name, ""}});
        } else {
            tcl().call({"after", 20, *name});
        }
        return {};
    });
    tcl().call({"after", 20, *name});
}

TEST(FilePickers, OpenOneOpenSeveralSaveAndCancel) {
    ASSERT_TRUE(testutil::ensureTk());
    testutil::TempDir dir;
    std::string a = dir.file("a b.csv"), b = dir.file("{b}[1].csv");
    testutil::writeFile(a, "x\n1\n");
    testutil::writeFile(b, "x\n2\n");
    filedialog::Options o;
    o.initialdir = dir.str();

    answerPicker(a.c_str());
    EXPECT_EQ(filedialog::askopenfilename(o), a);

    std::string both = tcl().callObj({"list", a, b}).str();
    answerPicker(both.c_str());
    EXPECT_EQ(filedialog::askopenfilenames(o), (std::vector<std::string>{a, b}));

    std::string target = dir.file("out.xlsx");
    answerPicker(target.c_str());
    EXPECT_EQ(filedialog::asksaveasfilename(o), target);
    EXPECT_FALSE(std::filesystem::exists(target));  // choosing a name writes nothing

    answerPicker(nullptr);
    EXPECT_EQ(filedialog::askopenfilename(o), "");
    answerPicker(nullptr);
    EXPECT_TRUE(filedialog::askopenfilenames(o).empty());
    answerPicker(nullptr);
    EXPECT_EQ(filedialog::asksaveasfilename(o), "");
}

}  // namespace
