#include "mymodule/sitePopWindow.h"

#include <memory>

void sitePopWindow::keepWhileOpen() {
    // The command is never called: it only holds the object and goes away
    // with the window.
    std::shared_ptr<basePopWindow> self = shared_from_this();
    tcl().createCommand([self](const tk::Args&) -> std::string { return {}; }, window());
}

void sitePopWindow::endApplication() {
    const std::string top = root ? root->applicationRoot() : std::string(".");
    if (tcl().windowExists(top)) tcl().call({"destroy", top});
}

void sitePopWindow::stackRows(std::pair<int, int> range, std::string& row1, std::string& row2, std::string& row3) {
    center_window(window(), range.first, range.second);
    row1 = child(window(), "row1");
    row2 = child(window(), "row2");
    row3 = child(window(), "row3");
    for (const auto& r : {row1, row2, row3}) {
        tcl().call({"frame", r});
        tcl().call({"pack", r, "-side", "top", "-fill", "x", "-pady", 5});
    }
}

void sitePopWindow::clearFrame(const std::string& frame) {
    for (const auto& c : tcl().callObj({"winfo", "children", frame}).list()) tcl().tryCall({"destroy", c});
}

std::string sitePopWindow::makePhoto(const std::string& base64) {
    // PNG is the toolkit's own; JPEG comes with the Img package ("/9j/" is
    // the base64 form of a JPEG file's first bytes).
    if (base64.compare(0, 4, "/9j/") == 0) tcl().call({"package", "require", "img::jpeg"});
    return tcl().call({"image", "create", "photo", "-data", base64});
}

void sitePopWindow::releasePhoto(std::string& name) {
    if (name.empty()) return;
    if (tk::Interp::exists()) tcl().tryCall({"image", "delete", name});
    name.clear();
}

std::vector<std::string> sitePopWindow::font(const std::string& family, int size, const std::string& style) {
    std::vector<std::string> f = {family, std::to_string(size)};
    if (!style.empty()) f.push_back(style);
    return f;
}
