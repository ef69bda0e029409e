// The platform's file pickers (Tk's open and save-as dialogs). Each waits for
// the user in a nested event loop and answers the chosen path(s), or nothing
// when the user cancels.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace filedialog {

// What a caller may set; the commands set nothing (the dialog's own title,
// the working folder, every file type).
struct Options {
    std::string parent;  // default: the main window
    std::string title;
    std::string initialdir;
};

// One existing file; "" when cancelled.
std::string askopenfilename(const Options& o = {});
// Several existing files, in the order the dialog answers them; empty when cancelled.
std::vector<std::string> askopenfilenames(const Options& o = {});
// A path to save to; "" when cancelled. The file itself is not touched: the
// writer creates or replaces it (through a temporary file), so a failed save
// never leaves an emptied file behind.
std::string asksaveasfilename(const Options& o = {});

// While set, every picker hands its request to the hook instead of showing a
// dialog, and the hook's paths are the answer (none: cancelled; the one-path
// pickers take the first). kind: "open", "open_multiple" or "save". An empty
// hook shows real dialogs again. For tests.
struct Request {
    std::string kind;
    Options options;
};
using Hook = std::function<std::vector<std::string>(const Request&)>;
void setHook(Hook hook);

}  // namespace filedialog
