/*
 * Prints font measurements and widget sizes for a window in each language, as raw numbers for
 * choosing button widths and frame sizes. It holds no expectations, so the output is there to be
 * read and does not decide whether the test passes.
 */
#include "mainwin_fixture.h"

using namespace mainwin_test;

TEST(Probe, Sizes) {
    for (int lang : {0, 1}) {
        Options o;
        o.lang = lang;
        MainWindow w(o);
        auto& tcl = tk::Interp::get();
        auto& g = w.gui();
        std::vector<std::string> paths = {g.frametop, g.frameleft, g.framecontent, g.framecontentleft,
                                          g.framecontentright, g.row_container, g.column_container,
                                          g.framecontentleft_text_root, g.framecontentleft_text_status};
        for (auto& p : w.packed(g.row_container)) paths.push_back(p);
        paths.push_back(g.center_buttons[0]);
        // Places 0 and 10 are a button and a heading of the function panel, one sample of each
        // kind.
        paths.push_back(g.center_buttons[10]);
        std::printf("font %s metrics %s measure0 %s\n", tcl.call({"font","actual","TkDefaultFont"}).c_str(), tcl.call({"font","metrics","TkDefaultFont"}).c_str(), tcl.call({"font","measure","TkDefaultFont","0"}).c_str());
        // Labels of both languages are measured in each pass, whichever language the window itself
        // uses.
        for (const char* t : {"默认查看","Default View","Rename Columns","Drop Duplicates","Extract Rows:","Run Command","提取选定行：","Hide Column Tools","Advanced Save","Buy me a burger"})
            std::printf("measure %s = %s\n", t, tcl.call({"font","measure","TkDefaultFont",t}).c_str());
        for (auto& p : paths)
            std::printf("%-60s req %sx%s  got %sx%s\n", p.c_str(), tcl.call({"winfo", "reqwidth", p}).c_str(),
                        tcl.call({"winfo", "reqheight", p}).c_str(), tcl.call({"winfo", "width", p}).c_str(),
                        tcl.call({"winfo", "height", p}).c_str());
    }
}
