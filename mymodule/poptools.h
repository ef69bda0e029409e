// The parameter form of a catalogue tool (and of the paged display): one row
// per parameter with its name, an entry holding its value and its type and
// note, the command for reference, Cancel and OK.
//
// The answer is kept in `result`: nothing until OK, then by return_type
//   "dict"         `dict`: {name: value converted by its value type}
//   "dict&string"  both `dict` and `string`
//   other ("str")  `string`: the parameter text, name=value pieces each ending in ","
// (printedAnswer() gives what the form answered in the interpreter's printed
// form, "__cancel__" while there is no answer.)
// An entry left empty (or blank) is left out of both forms.
//
// Value types (compared in lower case): "int", "float", "bool", "string",
// "string&none", "list", "nostring", "justvalue", "ignore_string"; any other
// type is taken as "string". A value that its type cannot read is refused at
// OK with a message naming the parameter; the form stays open:
//   typed map:       "int" must be read by int(), "float" by float();
//   parameter text:  "int" must be a whole-number literal (True and False
//                    are whole numbers too), "float" a number literal,
//                    "list" and "nostring" an expression.
// "bool" reads every text: true for "1" or "true" in any case, else false.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "mycore/requests.h"
#include "mymodule/popwindow.h"
#include "myutil/dict_save_and_load.h"

class toolsParamsSetting : public basePopWindow {
public:
    // c: the command shown for reference; p: {name: {"value", "value_type",
    // "value_note": {"中文", "English"}}} in row order (copied, never written);
    // n: {"中文": text, "English": text}, the second part of the title.
    toolsParamsSetting(Key k, PopOwner& root, std::string c, ordered_json p, const ordered_json& n,
                       std::string return_type = "str");

    void setup_UI() override;
    void ok();
    void no();
    // "dict": the typed map; "string": the parameter text; other: neither.
    // Throws ValueRefused for a value its type cannot read.
    ToolFormAnswer return_form(const std::string& form);
    // The answer in the interpreter's printed form; "__cancel__" when there is none.
    std::string printedAnswer() const;

    struct ValueRefused : std::runtime_error {
        ValueRefused(std::string name, std::string type, std::string text)
            : std::runtime_error("value refused: " + name), name(std::move(name)), type(std::move(type)),
              text(std::move(text)) {}
        std::string name, type, text;
    };

    // The text an entry starts with: a text as it is; numbers, True/False,
    // None and lists in the interpreter's printed form.
    static std::string valueText(const ordered_json& v);

    std::string c;
    ordered_json p;
    std::string return_type;
    // The answer after OK; nothing when the form was cancelled or closed.
    std::optional<ToolFormAnswer> result;

    // Widget paths: the content frame, and one entry per parameter in row order.
    std::string canvas, frame, scrollbar, command_label, no_button, ok_button;
    std::vector<std::pair<std::string, std::string>> value;

private:
    ParamMap typedValues() const;
    std::string parameterText() const;
    std::string entryText(const std::string& entry) const;
    std::string typeOf(const std::string& name) const;
    std::string note(const ordered_json& param) const;
};
