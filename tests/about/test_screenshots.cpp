// Pictures of the support, group, licence and exit windows in both
// languages, for looking at by eye. Runs only when ZERAV_SHOT_DIR names a
// folder for the PNG files (about-<window>_<zh|en>.png).
#include <cstdlib>
#include <filesystem>

#include "about_fixture.h"

using namespace abouttest;

namespace {

// Takes the picture from the whole screen, cropped to the window, so the window must be on top and
// fully drawn. The pause of 300 ms gives the display time, and the second update handles the
// redraws that came in meanwhile.
void shoot(const std::string& top, const std::string& file) {
    tcl().call({"raise", top});
    tcl().call({"update"});
    tcl().call({"after", 300});
    tcl().call({"update"});
    std::string geometry = tcl().call({"wm", "geometry", top});
    // Tk's geometry, such as 300x200+10+20, is also the form that -crop takes.
    tcl().call({"exec", "/usr/bin/import", "-window", "root", "-crop", geometry, file});
}

}  // namespace

TEST(Screenshots, AboutWindowsInBothLanguages) {
    const char* dir = std::getenv("ZERAV_SHOT_DIR");
    if (!dir) GTEST_SKIP() << "set ZERAV_SHOT_DIR to take the pictures";
    std::filesystem::create_directories(dir);
    for (int lang : {0, 1}) {
        Options o;
        o.lang = lang;
        o.license = testutil::readFile(testutil::sourceDir() + "/license.txt");
        App app(o);
        // Hidden, not destroyed: the commands still need the main window, which should not be in
        // the pictures.
        tcl().call({"wm", "withdraw", app.root()});
        const std::string suffix = lang == 0 ? "_zh.png" : "_en.png";
        auto& ctl = controller();
        const std::pair<const char*, std::function<void()>> windows[] = {
            {"support", [&] { ctl.Support(); }},
            {"support-exit", [&] { ctl.Support_Exit(); }},
            {"group", [&] { ctl.HealthGroup(); }},
            {"licence", [&] { ctl.License(); }},
            {"exit", [&] { ctl.Direct_Exit(); }},
        };
        for (const auto& [name, open] : windows) {
            auto before = toplevels();
            open();
            auto now = opened(before);
            // One window exactly, checked before now[0] is used. The open call has to return while
            // its window is still up.
            ASSERT_EQ(now.size(), 1u) << name;
            // The English support window is pictured after its choice3 button has been pressed.
            if (std::string(name) == "support" && lang == 1) press(now[0] + ".row2.choice3");
            shoot(now[0], std::string(dir) + "/about-" + name + suffix);
            closeAll(before);
        }
    }
}
