// The base of every dialog: its own top-level window, its owner, centring, and
// the result protocol.
//
// Result protocol. Each dialog keeps its answer in a typed member of its own
// (a std::optional request, or a typed value), empty until the user answers;
// an answering handler (OK, yes, or a no that is itself an answer) stores the
// answer and calls `finish()`, which marks the dialog answered and destroys the
// window. Cancel and the window manager's close button destroy the window and
// leave the member empty, so a caller reads "no value" as "not answered" and
// does nothing; `answered()` tells the same.
//
// Construction runs in two phases: `create<D>(args...)` constructs the object
// and then calls its `setup_UI`, so the most derived window is built (a base
// constructor cannot reach a derived override). When `create` returns, the
// window exists, sized, centred and filled; the caller then calls `wait()`,
// a nested event loop that returns once the window is destroyed, and reads the
// result. The dialog takes no grab: the main window keeps working, and another
// dialog can be opened and waited for inside the first one's wait.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mymodule/popowner.h"
#include "mycore/ParamMap.h"
#include "myutil/tk.h"

class basePopWindow : public std::enable_shared_from_this<basePopWindow> {
protected:
    // Only create() can make the key, so dialogs are built through it.
    class Key {
        friend class basePopWindow;
        Key() = default;
    };

public:
    // The frame placeholder that generated command text carries where the
    // selected frame belongs; handed back under the result key "repalce_key".
    static constexpr const char* replace_key = "__df_replace_key__";

    explicit basePopWindow(Key);
    virtual ~basePopWindow();
    basePopWindow(const basePopWindow&) = delete;
    basePopWindow& operator=(const basePopWindow&) = delete;

    template <class D, class... A>
    static std::shared_ptr<D> create(A&&... args) {
        auto d = std::make_shared<D>(Key{}, std::forward<A>(args)...);
        d->build();
        return d;
    }

    // Builds the widgets; create() calls it once, after construction.
    virtual void setup_UI() = 0;

    // Gives `window` the size width x height and centres it on the screen.
    void center_window(const std::string& window, int width, int height);
    // Once the pending layout is done: when `measured` asks for more than
    // width pixels, the dialog takes that width (height pixels high), centred.
    void widenToContent(const std::string& measured, int width, int height);
    // The geometry text "WxH+X+Y", offsets (screen - size) / 2 cut toward zero.
    static std::string centredGeometry(int screenW, int screenH, int width, int height);
    // Asks the owner to open the regex builder page.
    void jump_to_regex_zerav();

    // Waits (nested event loop) until the window is destroyed.
    void wait();
    // The dialog's top-level window path.
    const std::string& window() const { return path_; }
    bool isOpen() const;
    bool answered() const { return answered_; }

    // The owner; none for dialogs that take none.
    PopOwner* root = nullptr;

protected:
    // Marks the dialog answered and destroys the window: a dialog that keeps
    // its typed result in a member of its own stores it first, then finishes.
    void finish();
    // Destroys the window, the result staying the initial value.
    void close();

    // A Tcl command that runs fn while this dialog object lives; it goes away
    // with the window.
    std::string command(std::function<void()> fn);
    // A push button at path, 10 characters wide, running fn (see command());
    // not packed. Answers path.
    std::string button(const std::string& path, const std::string& text, std::function<void()> fn);
    // A Tcl variable of this dialog, removed with the dialog.
    std::string newVariable(const tk::Arg& initial);

    // The owner's text for (section, key, default).
    std::string word(const std::string& sec, const std::string& key, const std::string& def) const;
    // A fresh child path of parent below this window.
    std::string child(const std::string& parent, const std::string& name) const;

    // A warning box over this dialog; returns when the user closed it.
    void warn(const std::string& title, const std::string& message);

    tk::Interp& tcl() const { return tk::Interp::get(); }

private:
    // Second phase of construction: the close protocol, then setup_UI.
    void build();

    std::string path_;
    bool answered_ = false;
    std::vector<std::string> variables_;
};

namespace popwin {

// The interpreter's int() of a text: surrounding white space, a sign, any
// decimal digits (full-width ones too) and underscores between digits are
// accepted. A whole number (int64, or a WideInt beyond 64 bits); nothing when
// the text is not one.
std::optional<ParamValue> toInt(const std::string& text);


// The selected positions of a list box, ascending.
std::vector<int> selectedPositions(const std::string& listbox);

// One row of a settings form: a frame packed at the top (fill x, pady 5)
// holding a left half (packed left, fill x) and a right half (packed right, fill x).
struct Row {
    std::string frame, left, right;
};
Row formRow(const std::string& parent, const std::string& name);
// A label in the row's left half.
std::string formLabel(const Row& r, const std::string& text);
// An editable combo box in the row's right half, showing its first entry;
// packed unless show is false. width in characters, 0 for Tk's default.
std::string formCombo(const Row& r, const std::string& name, const std::vector<std::string>& entries, bool show = true,
                      int width = 0);
// The text a combo box (or entry) holds.
std::string boxText(const std::string& path);

}  // namespace popwin
