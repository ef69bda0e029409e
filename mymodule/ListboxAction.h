// The pop-up menu of a list box, with its one entry "rename": it asks for a
// new name for the selected row, proposing the row's text (or the full text
// the owner gives, for a row that shows a shortened copy), and hands the
// owner's name of the item and the typed text to the owner's callback.
//
// How an owner (the file list) uses it, on a right click at (x_root, y_root):
//
//     menu_ = std::make_unique<ListboxMenu>(
//         gui /* TextLookup */, listbox_path,
//         ListboxMenu::Params{[this](const std::string& name, const std::string& typed) {
//                                 ModifyFileNameProcess(name, typed);
//                             },
//                             selected_frame_key},
//         std::vector<tk::Arg>{"-tearoff", 0});
//     menu_->post(x_root, y_root);
//
// The owner keeps the menu until it builds the next one (replacing the
// pointer destroys the previous menu). The callback is called with the stored
// name (not the row's text) and the text exactly as typed, possibly empty;
// nothing is called when there is no selected row or the prompt is cancelled
// or closed. The callback may replace or drop the owner's pointer to the menu:
// the menu touches nothing of its own after calling it. Errors raised by the
// callback are not caught here.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "myutil/textlookup.h"
#include "myutil/tk.h"

// A modal text prompt owned by parent: a title, a prompt text, an entry
// holding `initial` (selected), OK and Cancel. Waits in a nested event loop.
// OK (or Return) answers the entry's text, which may be empty; Cancel, Escape
// and the window's close button answer nothing. The prompt's widgets are
// <top>.entry, <top>.ok and <top>.cancel, <top> being a child of parent.
std::optional<std::string> askString(const std::string& parent, const std::string& title, const std::string& prompt,
                                     const std::string& initial);

class ListboxMenu {
public:
    using RenameCallback = std::function<void(const std::string& name, const std::string& new_text)>;

    struct Params {
        RenameCallback method_to_run;  // required
        std::string name;              // the owner's name of the item the menu is for
        std::string proposal = {};     // the text proposed; the row's text when empty
    };

    // root: where the texts come from; parent: the list box (the menu's
    // master and the prompt's owner); options: further menu options, such as
    // {"-tearoff", 0}. Throws std::invalid_argument without a callback.
    ListboxMenu(const TextLookup& root, const std::string& parent, Params params,
                std::vector<tk::Arg> options = {});
    ~ListboxMenu();
    ListboxMenu(const ListboxMenu&) = delete;
    ListboxMenu& operator=(const ListboxMenu&) = delete;

    // Shows the menu at screen coordinates.
    void post(int x_root, int y_root);
    // The entry's action.
    void rename_item();

    const std::string& path() const { return path_; }
    const std::string& parent() const { return parent_; }
    const std::string& name() const { return name_; }

private:
    const TextLookup& root_;
    std::string parent_, path_;
    RenameCallback method_to_run_;
    std::string name_, proposal_;
    std::shared_ptr<bool> alive_;
};
