/*
 * Offers a rename entry in a pop-up menu and asks for the new text in a modal prompt. The menu
 * entry runs rename_item, which reads the list box's selection, waits in askString and passes the
 * answer to the owner's callback. Both the prompt and the callback can run code that destroys the
 * menu, so what is needed afterwards is copied to locals first.
 */
#include "mymodule/ListboxAction.h"

#include <stdexcept>

std::optional<std::string> askString(const std::string& parent, const std::string& title, const std::string& prompt,
                                     const std::string& initial) {
    auto& tcl = tk::Interp::get();
    const std::string top = tcl.newPath(parent, "prompt");
    tcl.call({"toplevel", top});
    tcl.call({"wm", "withdraw", top});
    tcl.call({"wm", "title", top, title});
    const std::string owner = tcl.call({"winfo", "toplevel", parent});
    // Tk gives a transient window the state of its master, so a prompt tied to an unmapped owner
    // would stay hidden while this function waits for it.
    if (tcl.call({"winfo", "ismapped", owner}) == "1") tcl.call({"wm", "transient", top, owner});

    const std::string label = top + ".label";
    const std::string entry = top + ".entry";
    const std::string buttons = top + ".buttons";
    const std::string ok = top + ".ok";
    const std::string cancel = top + ".cancel";
    tcl.call({"label", label, "-text", prompt, "-justify", "left"});
    tcl.call({"grid", label, "-row", 0, "-padx", 5, "-sticky", "w"});
    // The proposal is selected without taking the selection of the owner (a
    // list box exporting its selection would lose its selected row).
    tcl.call({"entry", entry, "-width", 40, "-exportselection", 0});
    tcl.call({entry, "insert", 0, initial});
    tcl.call({entry, "selection", "range", 0, "end"});
    tcl.call({"grid", entry, "-row", 1, "-padx", 5, "-sticky", "we"});
    tcl.call({"frame", buttons});
    tcl.call({"grid", buttons, "-row", 2, "-pady", 5});

    std::optional<std::string> answer;
    auto done = [&tcl, top]() { tcl.tryCall({"destroy", top}); };
    // The entry is read before done() destroys it. The command writes to the local answer by
    // reference, which relies on this function staying in waitWindow until the window is gone.
    std::string okCmd = tcl.createCommand(
        [&answer, &tcl, entry, done](const tk::Args&) -> std::string {
            answer = tcl.call({entry, "get"});
            done();
            return {};
        },
        top);
    std::string cancelCmd = tcl.createCommand(
        [done](const tk::Args&) -> std::string {
            done();
            return {};
        },
        top);
    tcl.call({"button", ok, "-text", "OK", "-width", 10, "-default", "active", "-command", okCmd});
    tcl.call({"button", cancel, "-text", "Cancel", "-width", 10, "-command", cancelCmd});
    // The buttons are children of top, packed into a sibling frame; being created after that
    // frame, they are stacked above it and stay visible.
    tcl.call({"pack", ok, "-in", buttons, "-side", "left", "-padx", 5, "-pady", 5});
    tcl.call({"pack", cancel, "-in", buttons, "-side", "left", "-padx", 5, "-pady", 5});
    tcl.call({"bind", top, "<Return>", okCmd});
    tcl.call({"bind", top, "<Escape>", cancelCmd});
    tcl.call({"wm", "protocol", top, "WM_DELETE_WINDOW", cancelCmd});

    // Near the owner's window, as the toolkit's own prompts are.
    tcl.update();
    long long x = tcl.callObj({"winfo", "rootx", owner}).toInt() + 50;
    long long y = tcl.callObj({"winfo", "rooty", owner}).toInt() + 50;
    // An unmapped owner has no useful position, so the prompt is centred on the screen. The
    // requested size is used because the window is still withdrawn: 1920 wide with a request of
    // 400 gives x = 760.
    if (tcl.call({"winfo", "ismapped", owner}) != "1") {
        x = (tcl.callObj({"winfo", "screenwidth", top}).toInt() - tcl.callObj({"winfo", "reqwidth", top}).toInt()) / 2;
        y = (tcl.callObj({"winfo", "screenheight", top}).toInt() - tcl.callObj({"winfo", "reqheight", top}).toInt()) / 2;
    }
    tcl.call({"wm", "geometry", top, "+" + std::to_string(x) + "+" + std::to_string(y)});
    tcl.call({"wm", "deiconify", top});
    tcl.update();
    tcl.tryCall({"focus", entry});
    // A grab needs a viewable window, so it follows deiconify and update.
    tcl.tryCall({"grab", "set", top});
    tcl.waitWindow(top);
    return answer;
}

// root is kept by reference and must outlive the menu.
ListboxMenu::ListboxMenu(const TextLookup& root, const std::string& parent, Params params, std::vector<tk::Arg> options)
    : root_(root), parent_(parent), alive_(std::make_shared<bool>(true)) {
    // Checked before any widget is made, so a throw leaves no menu behind.
    if (!params.method_to_run) throw std::invalid_argument("ListboxMenu: the parameters hold no method_to_run");
    method_to_run_ = std::move(params.method_to_run);
    name_ = std::move(params.name);
    proposal_ = std::move(params.proposal);

    auto& tcl = tk::Interp::get();
    path_ = tcl.newPath(parent, "menu");
    std::vector<tk::Arg> words{"menu", path_};
    for (auto& o : options) words.push_back(std::move(o));
    tcl.callObj(words);
    auto alive = alive_;
    std::string cmd = tcl.createCommand(
        [this, alive](const tk::Args&) -> std::string {
            if (*alive) rename_item();
            return {};
        },
        path_);
    tcl.call({path_, "add", "command", "-label", root_.getLanguageWord("Listbox_Menu", "menu_name", "修改名称"),
              "-command", cmd});
}

ListboxMenu::~ListboxMenu() {
    *alive_ = false;
    // The menu is a child of the list box and may already have gone with it, or the interpreter
    // may have ended first.
    if (tk::Interp::exists() && tk::Interp::get().windowExists(path_)) tk::Interp::get().tryCall({"destroy", path_});
}

void ListboxMenu::post(int x_root, int y_root) { tk::call({"tk_popup", path_, x_root, y_root}); }

void ListboxMenu::rename_item() {
    auto& tcl = tk::Interp::get();
    auto selection = tcl.callObj({parent_, "curselection"}).list();
    if (selection.empty()) return;
    // With several rows selected, only the first counts.
    const std::string row = proposal_.empty() ? tcl.call({parent_, "get", selection[0]}) : proposal_;
    // Copies: the callback may drop this menu.
    RenameCallback callback = method_to_run_;
    const std::string name = name_;
    // The prompt's nested event loop may destroy this menu, so from its return on only locals are
    // used. An empty answer still counts; only a missing one ends the rename.
    auto answer = askString(parent_, root_.getLanguageWord("Listbox_Menu", "menu_name", "修改名称"),
                            root_.getLanguageWord("Listbox_Menu", "menu_note", "请输入新名称"), row);
    if (!answer) return;
    callback(name, *answer);
}
