// Small widget helpers shared by the row and column dialogs.
#pragma once

#include <string>
#include <vector>

#include "myutil/tk.h"

namespace popform {

// An editable themed combo box offering values, showing values[shown] (none
// when values is empty), width in characters (0: Tk's default). Not packed.
inline std::string combo(const std::string& path, const std::vector<std::string>& values, int width,
                         std::size_t shown = 0) {
    auto& t = tk::Interp::get();
    t.call({"ttk::combobox", path});
    if (width > 0) t.call({path, "configure", "-width", width});
    t.call({path, "configure", "-values", values});
    if (shown < values.size()) t.call({path, "set", values[shown]});
    return path;
}

// A label of width characters (0: natural width). Not packed.
inline std::string label(const std::string& path, const std::string& text, int width = 0) {
    auto& t = tk::Interp::get();
    t.call({"label", path, "-text", text});
    if (width > 0) t.call({path, "configure", "-width", width});
    return path;
}

// A frame at path packed at the top (fill x, pady 5) holding two halves,
// path.l and path.r, packed side by side from the left; with expand they share
// the row's width. Answers path.
inline std::string halvesRow(const std::string& path, bool expand) {
    auto& t = tk::Interp::get();
    t.call({"frame", path});
    t.call({"pack", path, "-fill", "x", "-pady", 5});
    for (const char* half : {".l", ".r"}) {
        t.call({"frame", path + half});
        if (expand)
            t.call({"pack", path + half, "-side", "left", "-fill", "x", "-expand", 1});
        else
            t.call({"pack", path + half, "-side", "left"});
    }
    return path;
}

// The text a combo box or entry holds, as typed.
inline std::string text(const std::string& path) { return tk::Interp::get().call({path, "get"}); }

}  // namespace popform
