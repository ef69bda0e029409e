// The main window over two small frames with the combining engine double
// behind it, and the means to answer the combining dialogs through their
// widgets in either interface language.
#pragma once

#include <map>

#include "combine_engine.h"

namespace combinetest {

using namespace ctltest;

// sales: a key shared with rates, a duplicated row (1 and 2), a missing
// value, numbers and Chinese text.
inline constexpr const char* kSales =
        "{'key': [1, 2, 2, 3], '城市': ['北京', '上海', '上海', None], 'n': [10, 20, 20, 5.5]}";
inline constexpr const char* kRates = "{'key': [2, 3, 4], 'rate': [0.5, 0.25, 1.0]}";

struct Frames {
    AppWindow w;
    CombineEngine engine;
    UseEngine use{engine};
    Boxes boxes;
    explicit Frames(const Options& o = {}) : w(o) {
        engine.setgui(&w.gui());  // the engine speaks the window's language
        engine.addFrame("/d/rates.csv", kRates);
        engine.addFrame("/d/sales.csv", kSales);
        for (const char* n : {"/d/rates.csv", "/d/sales.csv"}) {
            filedatas::construct().savetoFilenameList(n);
            controller().UpdateData(n, opresult::make(ResultKind::OK, std::string("opened ") + n + "\n", std::string(n)));
        }
        engine.calls.clear();
    }
    // Selects sales (row `row`), ticks the columns, presses the button captioned `caption`.
    void run(const std::string& caption, const std::vector<std::string>& ticks, int row = -1) {
        if (row < 0) row = rowOf("sales.csv");
        w.pick(row);
        for (const auto& t : ticks) w.tick(t);
        w.press(w.buttonLabelled(caption));
    }
    int rowOf(const std::string& shown) {
        const auto rows = w.rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == shown) return static_cast<int>(i);
        ADD_FAILURE() << shown << " is not listed";
        return 0;
    }
    // The registered frame as the interpreter prints it (to_string of its values).
    std::string frameText(const std::string& name) {
        py::gil_scoped_acquire gil;
        py::object df = engine.GetDataFrameFromDicts(name);
        if (df.is_none()) return "None";
        return pyhost::str(df.attr("to_csv")());
    }
};

inline std::string word(const char* sec, const char* key, const char* def) {
    return controller().getLanguageWord(sec, key, def);
}

// The command's button caption and its dialog's title, in the window's language.
struct Command {
    const char* button;
    const char* buttonText;
    const char* title;
    const char* titleText;
};
inline const std::map<std::string, Command> kCommands = {
        {"group", {"groupby", "分组统计", "group_title", "分组统计设置"}},
        {"drop", {"drop_dup", "剔除重复", "drop_duplicates_title", "设置剔除参数"}},
        {"find", {"find_dup", "找出重复", "find_duplicates_title", "找出重复设置"}},
        {"pivot", {"pivot_table", "数据透视", "pivot_table_hint", "数据透视"}},
        {"concat", {"concat", "拼接文件", "concat_title", "文件拼接"}},
        {"merge", {"merge", "合并文件", "merge_hint", "文件合并"}},
};
inline std::string captionOf(const std::string& c) {
    return word("Advanced_Tools", kCommands.at(c).button, kCommands.at(c).buttonText);
}
inline std::string titleOf(const std::string& c) {
    return word("Pop_Window", kCommands.at(c).title, kCommands.at(c).titleText);
}

inline bool heads(const std::string& status, const std::string& line) { return status.rfind(">>>" + line, 0) == 0; }

inline void clickLine(const std::string& listbox, int line) {
    const bool on = tcl().call({listbox, "selection", "includes", line}) == "1";
    tcl().call({listbox, "selection", on ? "clear" : "set", line});
    tcl().call({"event", "generate", listbox, "<<ListboxSelect>>"});
}

// Answers an option dialog: picks listed line `line`, then OK; "cancel" and
// "close" end it without OK.
inline std::function<void(const std::string&)> choose(int line, const std::string& how = "ok") {
    return [line, how](const std::string& top) {
        if (how == "close") return closeByWindowManager(top);
        if (how == "cancel") return (void)tcl().call({button(top, word("Pop_Window", "cancel_hint", "取消")), "invoke"});
        tcl().call({widgets(top, "TCombobox").at(0), "current", line});
        tcl().call({button(top, word("Pop_Window", "ok_hint", "确定")), "invoke"});
    };
}

// Answers the pivot dialog: the lines to click in each of its four lists.
inline std::function<void(const std::string&)> pivotClicks(std::vector<std::vector<int>> clicks, const std::string& how = "ok") {
    return [clicks, how](const std::string& top) {
        const auto lists = widgets(top, "Listbox");
        for (size_t i = 0; i < clicks.size() && i < lists.size(); ++i)
            for (int line : clicks[i]) clickLine(lists[i], line);
        if (how == "close") return closeByWindowManager(top);
        tcl().call({button(top, how == "ok" ? word("Pop_Window", "yes_hint", "确定") : word("Pop_Window", "no_hint", "取消")),
                    "invoke"});
    };
}


// Answers a frame-picking dialog (concatenate, merge): the lines to click in
// each of its lists in building order, each named by the text it shows; the
// radio button to press (-1: none); then OK, or "cancel" / "close" (or, for
// "none", nothing more).
inline std::function<void(const std::string&)> framesClicks(std::vector<std::vector<std::string>> clicks, int radio = -1,
                                                             const std::string& how = "ok") {
    return [clicks, radio, how](const std::string& top) {
        const auto lists = widgets(top, "Listbox");
        for (size_t i = 0; i < clicks.size() && i < lists.size(); ++i)
            for (const auto& text : clicks[i]) {
                const auto lines = tcl().callObj({lists[i], "get", 0, "end"}).list();
                int found = -1;
                for (size_t l = 0; l < lines.size(); ++l)
                    if (lines[l].str() == text) found = static_cast<int>(l);
                if (found < 0) {
                    ADD_FAILURE() << text << " is not a line of list " << i;
                    continue;
                }
                clickLine(lists[i], found);
            }
        if (radio >= 0) tcl().call({widgets(top, "Radiobutton").at(static_cast<size_t>(radio)), "invoke"});
        if (how == "none") return;
        if (how == "close") return closeByWindowManager(top);
        tcl().call({button(top, how == "ok" ? word("Pop_Window", "yes_hint", "确定") : word("Pop_Window", "no_hint", "取消")),
                    "invoke"});
    };
}

}  // namespace combinetest
