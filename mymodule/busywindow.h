// The small window that shows while an engine operation has not answered: a
// line of text and a Stop button over the main window. It holds the grab, so
// that the main window takes no input while it shows; closing it is the same
// as Stop.
//
// Everything here runs on the Tk thread without the interpreter's lock (the
// operation may hold it for a long C call): its commands are plain Tcl
// commands, and its texts are given, not looked up.
#pragma once

#include <functional>
#include <string>

// The texts of the busy window (the interface language's, looked up by the caller).
struct BusyTexts {
    std::string title = "请稍候";
    std::string message = "正在处理，请稍候……";
    std::string stop = "停止";
    std::string stopping = "正在停止……";
};

class BusyWindow {
public:
    // Builds and shows the window over parent (a top-level window), centred on
    // it; the grab is taken once the window is mapped. onStop runs on Stop (and
    // on the window manager's close button), at most once.
    BusyWindow(const std::string& parent, const BusyTexts& texts, std::function<void()> onStop);
    // Destroys the window (releasing the grab) and its commands.
    ~BusyWindow();
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

    const std::string& window() const { return top_; }
    const std::string& stopButton() const { return button_; }

private:
    void stop();

    std::string top_, label_, button_;
    BusyTexts texts_;
    std::function<void()> onStop_;
    bool stopped_ = false;
    std::string stopCmd_, mapCmd_;
};
