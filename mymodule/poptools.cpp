/*
 * Builds a scrollable form from a JSON object of parameters and turns what the user typed back
 * into a typed map, a parameter text, or both. The setup pass records one name and entry path pair
 * per parameter; both conversions walk that list later, read the live entries and look the type up
 * again in the JSON. They therefore need the window to be still open, and OK converts first and
 * closes last. A value its type cannot read is thrown as an exception, which the OK handler turns
 * into a warning while the form stays open.
 */
#include "mymodule/poptools.h"

#include <algorithm>
#include <utility>

#include "mycore/pyreading.h"
#include "myutil/displaytext.h"
#include "myutil/pytext.h"

namespace {

const char* const kTPS = "Tools_Params_Setting";
const char* const kPW = "Pop_Window";
// The command shown for reference is cut to this many characters.
const size_t kCommandChars = 200;

using pyreading::LiteralKind;

// A text between double quotes, reading back as exactly that text.
std::string quoted(const std::string& t) {
    std::string out = "\"";
    for (char ch : t) {
        // The backslash is escaped as well as the quote, otherwise a text ending in a backslash
        // would swallow the closing quote. For example a"b becomes "a\"b".
        if (ch == '\\' || ch == '"') out += '\\';
        out += ch;
    }
    return out + "\"";
}

// Only case is evened out, not surrounding blanks: "TRUE" is true, while " true" with a leading
// space is false, as is every other text.
bool boolTrue(const std::string& t) {
    const std::string l = pytext::lower(t);
    return l == "1" || l == "true";
}

}  // namespace

toolsParamsSetting::toolsParamsSetting(Key k, PopOwner& owner, std::string c_, ordered_json p_,
                                       const ordered_json& n, std::string return_type_)
    : basePopWindow(k), c(std::move(c_)), p(std::move(p_)), return_type(std::move(return_type_)) {
    // Must come before any call of word(), which falls back to its default text while root is
    // unset.
    root = &owner;
    // Anything but an object becomes an empty one, so the form then shows no parameter rows and
    // the later loops have nothing to walk.
    if (!p.is_object()) p = ordered_json::object();
    // The note in the interface language; the other language's, or none, when
    // the catalogue lacks it.
    const char* lang = owner.languageIndex() == 0 ? "中文" : "English";
    const char* other = owner.languageIndex() == 0 ? "English" : "中文";
    std::string title;
    if (n.is_object()) {
        if (n.contains(lang) && n[lang].is_string())
            title = n[lang].get<std::string>();
        else if (n.contains(other) && n[other].is_string())
            title = n[other].get<std::string>();
    }
    tcl().call({"wm", "title", window(), word(kTPS, "parameters_setting", "参数设置") + "-" + title});
}

std::string toolsParamsSetting::valueText(const ordered_json& v) {
    // The dump replaces invalid UTF-8 instead of throwing, so a damaged text nested in a list
    // cannot stop the form from opening. A JSON true is shown as True.
    if (v.is_string()) return v.get<std::string>();
    // the interpreter's printed form of the value the JSON text stands for
    return pyreading::jsonValueText(v.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

// Joins type and note with a comma. A value_type that is not a string is shown as its JSON text.
// Unlike the window title, a note missing in the interface language is left empty, with no
// fallback to the other one.
std::string toolsParamsSetting::note(const ordered_json& param) const {
    std::string type;
    if (param.contains("value_type"))
        type = param["value_type"].is_string() ? param["value_type"].get<std::string>() : param["value_type"].dump();
    std::string text;
    if (param.contains("value_note") && param["value_note"].is_object()) {
        const auto& notes = param["value_note"];
        const char* lang = root->languageIndex() == 0 ? "中文" : "English";
        if (notes.contains(lang) && notes[lang].is_string()) text = notes[lang].get<std::string>();
    }
    return type + ", " + text;
}

void toolsParamsSetting::setup_UI() {
    center_window(window(), 720, 300);
    auto& t = tcl();

    canvas = child(window(), "canvas");
    t.call({"canvas", canvas, "-width", 720, "-height", 250, "-scrollregion", std::vector<std::string>{"0", "0", "0", "1250"},
            "-highlightthickness", 0});
    t.call({"pack", canvas, "-side", "top", "-expand", 1, "-fill", "both"});
    frame = child(canvas, "frame");
    t.call({"frame", frame});
    scrollbar = child(canvas, "scroll");
    t.call({"scrollbar", scrollbar, "-orient", "vertical", "-command", std::vector<std::string>{canvas, "yview"}});
    t.call({"pack", scrollbar, "-side", "right", "-fill", "y"});
    t.call({canvas, "configure", "-yscrollcommand", std::vector<std::string>{scrollbar, "set"}});
    t.call({canvas, "create", "window", 0, 0, "-window", frame, "-anchor", "nw"});

    // header, gap, parameter rows, command, buttons: each a row of three columns
    struct FormRow {
        std::string frame, left, middle, right;
    };
    // Creates one form row with its three column frames. The columns are packed at once, but with
    // packNow false the row itself stays invisible until the caller packs it.
    auto row = [&](const std::string& name, bool packNow) {
        const std::string f = child(frame, name);
        FormRow r{f, f + ".l", f + ".m", f + ".r"};
        t.call({"frame", r.frame});
        if (packNow) t.call({"pack", r.frame, "-side", "top", "-fill", "x", "-pady", 5});
        for (const auto& col : {r.left, r.middle, r.right}) {
            t.call({"frame", col});
            t.call({"pack", col, "-side", "left", "-fill", "x"});
        }
        return r;
    };
    FormRow header = row("row1", true);
    row("row2", true);
    // Created now but packed only after the parameter rows: pack stacks frames in the order of the
    // pack calls, so packing these two here would put them above the parameters.
    FormRow commandRow = row("row3", false);
    FormRow buttonRow = row("row4", false);

    value.clear();
    if (!p.empty()) {
        t.call({"label", header.left + ".name", "-text", word(kTPS, "param_name", "参数名称"), "-width", 20});
        t.call({"label", header.middle + ".content", "-text", word(kTPS, "param_content", "参数内容"), "-width", 20});
        t.call({"label", header.right + ".note", "-text", word(kTPS, "param_note", "参数说明"), "-width", 60});
        t.call({"pack", header.left + ".name", "-side", "left"});
        t.call({"pack", header.middle + ".content", "-side", "left"});
        t.call({"pack", header.right + ".note", "-side", "left"});
        int i = 0;
        for (const auto& [name, param] : p.items()) {
            // The widget path uses a running number, not the parameter's name, because a name
            // could hold a dot or start with a capital, which Tk does not accept in a path
            // component.
            FormRow r = row("param" + std::to_string(i++), true);
            t.call({"label", r.left + ".name", "-text", name, "-width", 20});
            t.call({"pack", r.left + ".name", "-side", "left"});
            const std::string entry = r.middle + ".value";
            t.call({"entry", entry});
            if (param.is_object() && param.contains("value")) t.call({entry, "insert", 0, valueText(param["value"])});
            t.call({"pack", entry, "-side", "left"});
            t.call({"label", r.right + ".note", "-text", param.is_object() ? note(param) : std::string(", "), "-width",
                    60, "-anchor", "w"});
            t.call({"pack", r.right + ".note", "-side", "left"});
            // The conversions rely on this list: its order is the order of the pieces in the
            // parameter text, and each name is a key of p, which typeOf() needs.
            value.emplace_back(name, entry);
        }
    }

    // the command, without braces, at most 200 characters
    t.call({"pack", commandRow.frame, "-side", "top", "-fill", "x", "-pady", 5});
    t.call({"label", commandRow.left + ".hint", "-text", word(kPW, "command_hint", "命令参考："), "-width", 20});
    t.call({"pack", commandRow.left + ".hint", "-side", "left"});
    // Works on a copy, so c keeps its braces.
    std::string shown = c;
    shown.erase(std::remove_if(shown.begin(), shown.end(), [](char ch) { return ch == '{' || ch == '}'; }),
                shown.end());
    command_label = commandRow.middle + ".command";
    t.call({"label", command_label, "-text", displaytext::shorten(shown, kCommandChars), "-wraplength", 500,
            "-justify", "left"});
    t.call({"pack", command_label, "-side", "left"});

    t.call({"pack", buttonRow.frame, "-side", "top", "-fill", "x", "-pady", 5});
    no_button = button(buttonRow.middle + ".no", word(kPW, "no_hint", "取消"), [this] { no(); });
    t.call({"pack", no_button, "-side", "left", "-padx", 65});
    ok_button = button(buttonRow.middle + ".ok", word(kPW, "yes_hint", "确定"), [this] { ok(); });
    t.call({"pack", ok_button, "-side", "left", "-padx", 25});
    // the keyboard: Return for OK, Escape for Cancel
    t.call({"bind", window(), "<Return>", command([this] { ok(); })});
    t.call({"bind", window(), "<Escape>", command([this] { no(); })});
}

std::string toolsParamsSetting::entryText(const std::string& entry) const { return tcl().call({entry, "get"}); }

// Gives the lower-case value type, or an empty text when none is given as a string; both
// conversions then treat the value as plain text. The name must be a key of p, since a const JSON
// lookup does not insert a missing one.
std::string toolsParamsSetting::typeOf(const std::string& name) const {
    const auto& param = p[name];
    if (!param.is_object() || !param.contains("value_type") || !param["value_type"].is_string()) return "";
    return pytext::lower(param["value_type"].get<std::string>());
}

// Converts each filled entry by its type and throws at the first value that cannot be read. The
// types "list", "nostring", "justvalue" and "ignore_string" have no branch here, so their values
// go into the map as typed and unchecked.
ParamMap toolsParamsSetting::typedValues() const {
    ParamMap out;
    for (const auto& [name, entry] : value) {
        const std::string text = entryText(entry);
        if (pytext::isBlank(text)) continue;
        const std::string type = typeOf(name);
        if (type == "int") {
            auto v = popwin::toInt(text);
            if (!v) throw ValueRefused(name, type, text);
            out.set(name, *v);
        } else if (type == "float") {
            auto v = pyreading::floatNumber(text);
            if (!v) throw ValueRefused(name, type, text);
            out.set(name, *v);
        } else if (type == "bool") {
            out.set(name, boolTrue(text));
        } else if (type == "string&none" && pytext::strip(pytext::lower(text)) == "none") {
            // The name stays in the map with a null value, whereas the parameter text leaves such
            // a parameter out.
            out.set(name, nullptr);
        } else {
            out.set(name, text);
        }
    }
    return out;
}

// Checks that each value reads as its type but writes it as typed, not in a converted form. An
// "int" n holding 5 and a "string" s holding a b give n=5,s="a b", with the last comma kept.
std::string toolsParamsSetting::parameterText() const {
    std::string out;
    for (const auto& [name, entry] : value) {
        const std::string text = entryText(entry);
        if (pytext::isBlank(text)) continue;
        const std::string type = typeOf(name);
        if (type == "int") {
            // True and False are whole numbers too
            auto kind = pyreading::literalKind(text);
            if (kind != LiteralKind::Int && kind != LiteralKind::Bool) throw ValueRefused(name, type, text);
            out += name + "=" + text + ",";
        } else if (type == "float") {
            auto kind = pyreading::literalKind(text);
            // A whole number passes for a float, so 3 is accepted; True is not, although "int"
            // takes it.
            if (kind != LiteralKind::Int && kind != LiteralKind::Float) throw ValueRefused(name, type, text);
            out += name + "=" + text + ",";
        } else if (type == "list" || type == "nostring") {
            if (!pyreading::isExpression(text)) throw ValueRefused(name, type, text);
            out += name + "=" + text + ",";
        } else if (type == "bool") {
            out += name + (boolTrue(text) ? "=True," : "=False,");
        } else if (type == "justvalue") {
            // Assigns instead of appending: the pieces gathered from earlier rows are replaced by
            // this bare text, without name or comma, and later rows are appended right behind it.
            out = text;
        } else if (type == "ignore_string") {
            // not part of the text
        } else if (type == "string&none" && pytext::strip(pytext::lower(text)) == "none") {
            // None: the parameter keeps the command's own default
        } else {
            out += name + "=" + quoted(text) + ",";
        }
    }
    return out;
}

// Converts the entries as they stand without storing an answer or closing the window. A refused
// value is not caught here, so the caller has to handle ValueRefused.
ToolFormAnswer toolsParamsSetting::return_form(const std::string& form) {
    ToolFormAnswer out;
    if (form == "dict") out.dict = typedValues();
    if (form == "string") out.string = parameterText();
    return out;
}

std::string toolsParamsSetting::printedAnswer() const { return result ? printed(*result) : "__cancel__"; }

// Fills a local answer first, so a refusal in either conversion leaves result untouched. With
// "dict&string" a value must pass both readings: a "list" value that is no expression gets through
// the typed map and is refused by the text.
void toolsParamsSetting::ok() {
    ToolFormAnswer answer;
    try {
        if (return_type == "dict") {
            answer.dict = typedValues();
        } else if (return_type == "dict&string") {
            answer.dict = typedValues();
            answer.string = parameterText();
        } else {
            answer.string = parameterText();
        }
    } catch (const ValueRefused& e) {
        warn(word("Pop_Hints", "error_title", "错误信息"),
             word(kTPS, "value_type_error", "参数值与参数类型不符：") + "\n" + e.name + " (" + e.type + "): " + e.text);
        return;
    }
    // Stored before finish(), because destroying the window lets the caller's wait() return and
    // read result.
    result = std::move(answer);
    finish();
}

void toolsParamsSetting::no() { close(); }
