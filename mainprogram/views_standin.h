// TEMPORARY: stand-ins for the data view and the column chooser until the
// real ones are merged (mymodule/). Same names and calls; removed on merge.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "myutil/pyhost.h"

class ScrollWithText {
public:
    explicit ScrollWithText(const std::string& master, std::string show_type = "Text", long long col_remain = 1,
                            long long row_remain = 3);
    ~ScrollWithText();
    void set_and_show_Data(const py::object& data);
    void set_and_show_Text(std::vector<std::string> text);
    void set_show_type(const std::string& show_type) { show_type_ = show_type; }
    const std::string& path() const { return path_; }
    std::string shownText() const;

private:
    std::string path_, show_type_;
};

struct ChooserCommands {
    std::string text;
    int width = 10;
    std::function<void()> action;
};

class ScrollWithCanvas {
public:
    ScrollWithCanvas(const std::string& master, std::vector<std::string> hints, ChooserCommands commands);
    ~ScrollWithCanvas();
    void set_Columns(const py::list& cols);
    py::list getSelectedColumns() const;
    const std::string& path() const { return path_; }
    std::string buttonPath() const { return path_ + ".title.out"; }
    // ticks the column at position i (tests)
    void tick(size_t i, bool on);

private:
    std::string path_;
    py::list cols_;
    std::vector<std::string> vars_;
};
