// The tool parameter form through its widgets: what it shows, the two result
// forms, values refused by their type, cancel and close.
#include <gtest/gtest.h>

#include "controller_fixture.h"
#include "mymodule/poptools.h"

using namespace ctltest;

namespace {

using testutil::drive;

// Builds one parameter entry in the shape the form is given: the value, its type name, and a note
// in both languages. The value stays JSON, so a test can pass a number, a bool, null or a list as
// well as text.
ordered_json paramOf(const ordered_json& value, const std::string& type, const std::string& zh = "说明",
                  const std::string& en = "note") {
    return ordered_json{{"value", value}, {"value_type", type}, {"value_note", {{"中文", zh}, {"English", en}}}};
}

// The tool's own name, which ends the window title: "参数设置-工具" in Chinese, "Parameters-Tool" in
// English.
const ordered_json kNote = {{"中文", "工具"}, {"English", "Tool"}};

// `type` picks the form of the result: "str" gives keyword text such as `n=5,`, "dict" a map of
// typed values, "dict&string" both. The default command only matters to a test that looks at the
// command label.
std::shared_ptr<toolsParamsSetting> form(const ordered_json& p, const std::string& type = "str",
                                         const std::string& c = "df.head(n=5)") {
    return basePopWindow::create<toolsParamsSetting>(controller(), c, p, kNote, type);
}

// Collects the entry widgets' paths in the order of the parameters, so index i here is the i-th
// parameter put into the map. Tests rely on that when they set a field by number.
std::vector<std::string> entries(toolsParamsSetting& f) {
    std::vector<std::string> out;
    for (const auto& [name, e] : f.value) out.push_back(e);
    return out;
}

// Reads the `-text` option, so it serves buttons as well as labels.
std::string label(const std::string& path) { return tcl().call({path, "cget", "-text"}); }

}  // namespace

TEST(ToolForm, ShowsValuesInThePrintedFormNotesTitleAndCommand) {
    for (int lang : {0, 1}) {
        AppWindow w({lang});
        ordered_json p = ordered_json::object();
        p["n"] = paramOf(0, "int", "行数", "rows");
        // Declared "int" but holding a bool: the entry shows True, so the printed form follows the
        // JSON value and not the declared type.
        p["inplace"] = paramOf(true, "int");
        p["ascending"] = paramOf(false, "bool");
        p["fill"] = paramOf(nullptr, "string&none");
        p["labels"] = paramOf(ordered_json::array({"a", 1}), "list");
        p["scale"] = paramOf(2.0, "float");
        p["ratio"] = paramOf(0.5, "float");
        p["sep"] = paramOf(",", "string");
        // the command is shown without braces, cut to 200 characters
        std::string longCommand = "f({x})" + std::string(100, ' ');
        // The command has 6 + 100 + 150 = 256 characters, 254 once the braces are gone. A result
        // of exactly 200 shows that the braces go before the cut; the other order would leave 198.
        for (int i = 0; i < 150; ++i) longCommand += "数";
        auto f = form(p, "str", longCommand);
        EXPECT_EQ(tcl().call({"wm", "title", f->window()}), lang == 0 ? "参数设置-工具" : "Parameters-Tool");

        std::vector<std::string> shown;
        for (const auto& e : entries(*f)) shown.push_back(tcl().call({e, "get"}));
        EXPECT_EQ(shown, (std::vector<std::string>{"0", "True", "False", "None", "['a', 1]", "2.0", "0.5", ","}));
        // rows in the map's order, each with its name and "type, note"
        std::vector<std::string> names, notes;
        // The widget path tells the two columns apart. Each list starts with its heading, which is
        // why the note of the first parameter is looked up at index 1.
        for (const auto& l : widgets(f->window(), "Label")) {
            if (l.find(".l.name") != std::string::npos) names.push_back(label(l));
            if (l.find(".r.note") != std::string::npos) notes.push_back(label(l));
        }
        EXPECT_EQ(names, (std::vector<std::string>{lang == 0 ? "参数名称" : "Parameter", "n", "inplace", "ascending",
                                                   "fill", "labels", "scale", "ratio", "sep"}));
        EXPECT_EQ(notes.at(1), lang == 0 ? "int, 行数" : "int, rows");
        const std::string command = label(f->command_label);
        EXPECT_EQ(command.substr(0, 5), "f(x) ");
        // Counted as a Python string because the limit is in characters: 104 ASCII ones and 96 of
        // three bytes each make 392 bytes in UTF-8.
        EXPECT_EQ(py::len(py::str(command)), 200u);
        EXPECT_EQ(label(f->ok_button), lang == 0 ? "确定" : "OK");
        drive(*f, [&] { tcl().call({f->no_button, "invoke"}); });
        EXPECT_FALSE(f->answered());
        EXPECT_EQ(f->printedAnswer(), "__cancel__");
    }
}

TEST(ToolForm, ParameterTextByValueType) {
    AppWindow w;
    ordered_json p = ordered_json::object();
    // Insertion order fixes which text of a case belongs to which parameter. "Bool" has a capital
    // and still reads as a bool, while "colour" is no known type and its value comes out quoted
    // like a string.
    for (const char* n : {"axis", "ascending", "how", "fill", "labels", "dtype", "skip", "other", "inplace"})
        p[n] = paramOf("", n == std::string("axis") || n == std::string("inplace") ? "int"
                        : n == std::string("ascending")                       ? "Bool"
                        : n == std::string("how")                             ? "string"
                        : n == std::string("fill")                            ? "string&none"
                        : n == std::string("labels")                          ? "list"
                        : n == std::string("dtype")                           ? "nostring"
                        : n == std::string("skip")                            ? "ignore_string"
                                                                              : "colour");
    struct Case {
        std::vector<std::string> texts;  // one per parameter, in order
        // In the first case `fill` is missing because None in a "string&none" field leaves the
        // parameter out, and `skip` because "ignore_string" does not reach the text. "nonexistent"
        // is kept: the whole entry must be None, not just its beginning. Blanks are not trimmed
        // here, so " true" gives False and "7 " gives `axis=7 ,`.
        std::string expected;
    } cases[] = {
        {{"0", "TRUE", "a\"b\\c", " None ", "[1, 2]", "float", "x", "y", "True"},
         "axis=0,ascending=True,how=\"a\\\"b\\\\c\",labels=[1, 2],dtype=float,other=\"y\",inplace=True,"},
        // blank entries are left out; a bool reads true only for 1 or true
        {{"  ", " true", "", "nonexistent", "", "", "", "", ""}, "ascending=False,fill=\"nonexistent\","},
        {{"7 ", "yes", "", "", "", "", "", "", ""}, "axis=7 ,ascending=False,"},
        {{"-1", "1", "", "", "list(range(3))", "df['a']", "", "", ""},
         "axis=-1,ascending=True,labels=list(range(3)),dtype=df['a'],"},
        {{"", "", "", "", "", "", "", "", ""}, ""},
    };
    for (const auto& c : cases) {
        // A new form for each case, so that its fields start from `p` and not from the texts of
        // the case before.
        auto f = form(p);
        auto es = entries(*f);
        for (size_t i = 0; i < es.size(); ++i) setText(es[i], c.texts[i]);
        drive(*f, [&] { tcl().call({f->ok_button, "invoke"}); });
        EXPECT_TRUE(f->answered());
        EXPECT_EQ(f->printedAnswer(), c.expected);
    }

    // "justvalue" takes the place of what came before it
    ordered_json j = ordered_json::object();
    j["a"] = paramOf(1, "int");
    // Written without name, quotes or comma. `a=1,` is dropped, and `b=2,` is then appended
    // directly, giving `{:.2f}b=2,`.
    j["fmt"] = paramOf("{:.2f}", "justvalue");
    j["b"] = paramOf(2, "int");
    auto f = form(j);
    drive(*f, [&] { tcl().call({f->ok_button, "invoke"}); });
    EXPECT_EQ(f->printedAnswer(), "{:.2f}b=2,");
}

TEST(ToolForm, ValuesTheirTypeCannotReadAreRefusedWithAMessage) {
    AppWindow w;
    struct Case {
        const char* type;
        const char* bad;
        const char* good;
        // The result form changes what a type accepts: "True" passes as an int and "inf" is
        // refused as a float in the text form, and the reverse holds in the map form.
        const char* form;
        const char* expected;
    } cases[] = {
        {"int", "abc", "3", "str", "v=3,"},
        {"int", "1.5", "True", "str", "v=True,"},
        {"float", "1e", "1e-3", "str", "v=1e-3,"},
        {"float", "inf", "2", "str", "v=2,"},
        {"list", "[1,", "[1]", "str", "v=[1],"},
        {"nostring", "a b", "float", "str", "v=float,"},
        {"int", "True", " 7 ", "dict", "{'v': 7}"},
        // whole numbers as int() reads them: beyond 64 bits, full-width digits, underscores
        {"int", "1.0", "-123456789012345678901234567890", "dict", "{'v': -123456789012345678901234567890}"},
        {"int", "1__0", "\xef\xbc\x91_0", "dict", "{'v': 10}"},
        {"float", "abc", "inf", "dict", "{'v': inf}"},
    };
    for (const auto& c : cases) {
        ordered_json p = ordered_json::object();
        // The form opens with the bad text already in its field, so the first OK has to refuse it.
        p["v"] = paramOf(c.bad, c.type);
        auto f = form(p, c.form);
        drive(*f, [&] {
            std::string message;
            // Set up before OK is invoked, because the warning appears during that call.
            auto box = answerWarning(&message);
            tcl().call({f->ok_button, "invoke"});
            EXPECT_TRUE(box->seen) << c.type << " " << c.bad;
            EXPECT_NE(message.find("v (" + std::string(c.type) + "): " + c.bad), std::string::npos) << message;
            EXPECT_TRUE(f->isOpen());
            // A refused OK leaves no answer behind: the form still prints as cancelled until a
            // later OK succeeds.
            EXPECT_EQ(f->printedAnswer(), "__cancel__");
            setText(entries(*f)[0], c.good);
            tcl().call({f->ok_button, "invoke"});
        });
        EXPECT_EQ(f->printedAnswer(), c.expected) << c.type << " " << c.good;
    }
}

// In the map form entries become typed values: "1" turns into True, " 2.5 " loses its blanks, and
// None is kept as a value. An "ignore_string" parameter, absent from the text form, is present
// here.
TEST(ToolForm, TypedMapAndBothForms) {
    AppWindow w;
    ordered_json p = ordered_json::object();
    p["begin_row"] = paramOf(0, "int");
    p["show_rows"] = paramOf(20, "int");
    p["show_columns"] = paramOf(1000, "int");
    p["flag"] = paramOf("1", "bool");
    p["fill"] = paramOf(" None ", "string&none");
    p["skip"] = paramOf("kept", "ignore_string");
    p["scale"] = paramOf(" 2.5 ", "float");

    auto f = form(p, "dict");
    drive(*f, [&] { tcl().call({f->ok_button, "invoke"}); });
    EXPECT_EQ(f->printedAnswer(),
              "{'begin_row': 0, 'show_rows': 20, 'show_columns': 1000, 'flag': True, 'fill': None, 'skip': 'kept', "
              "'scale': 2.5}");

    // an emptied field is absent
    f = form(p, "dict");
    drive(*f, [&] {
        // Index 1 is `show_rows`, the second parameter put into the map.
        setText(entries(*f)[1], "");
        tcl().call({f->ok_button, "invoke"});
    });
    // Stops the test here if there is no map, since the next line dereferences it.
    ASSERT_TRUE(f->result && f->result->dict);
    EXPECT_FALSE(f->result->dict->contains("show_rows"));

    ordered_json q = ordered_json::object();
    q["n"] = paramOf(8, "int");
    q["s"] = paramOf("x", "string");
    f = form(q, "dict&string");
    drive(*f, [&] { tcl().call({f->ok_button, "invoke"}); });
    EXPECT_EQ(f->printedAnswer(), "{'dict': {'n': 8, 's': 'x'}, 'string': 'n=8,s=\"x\",'}");
}

TEST(ToolForm, EmptyMapCancelAndClose) {
    AppWindow w;
    auto f = form(ordered_json::object());
    EXPECT_TRUE(f->value.empty());
    drive(*f, [&] { tcl().call({f->ok_button, "invoke"}); });
    // An empty text is still an answer; `answered()` is what separates it from a cancel.
    EXPECT_TRUE(f->answered());
    ASSERT_TRUE(f->result);
    EXPECT_EQ(f->result->string, "");
    // The text form leaves the map unset, whereas the "dict" form below yields an empty one.
    EXPECT_FALSE(f->result->dict);

    f = form(ordered_json::object(), "dict");
    drive(*f, [&] { tcl().call({f->ok_button, "invoke"}); });
    EXPECT_EQ(f->printedAnswer(), "{}");

    ordered_json p = ordered_json::object();
    p["n"] = paramOf(5, "int");
    f = form(p);
    // Closing the window by its frame counts as a cancel, even though the field holds a valid 5.
    drive(*f, [&] { closeByWindowManager(f->window()); });
    EXPECT_FALSE(f->answered());
    EXPECT_EQ(f->printedAnswer(), "__cancel__");

    // the keyboard: Return answers, Escape cancels
    f = form(p);
    drive(*f, [&] {
        // Tk sends key events to the window that has the focus, so the entry takes it by force
        // first, even if the application is not the active one.
        tcl().call({"focus", "-force", f->value.at(0).second});
        tcl().call({"event", "generate", f->value.at(0).second, "<Return>"});
    });
    EXPECT_EQ(f->printedAnswer(), "n=5,");
    f = form(p);
    drive(*f, [&] { tcl().call({"event", "generate", f->value.at(0).second, "<Escape>"}); });
    EXPECT_FALSE(f->answered());
}
