// The new-column dialog: a target column and a chain of operands, operators
// and brackets, turned into one assignment over the frame placeholder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mycore/ColumnTypes.h"
#include "mycore/requests.h"
#include "mymodule/popwindow.h"

class newColumnSetting : public basePopWindow {
public:
    // selected_v: the ticked columns, offered as operands (all of v's columns
    // when it is empty); v: the frame's columns with their types.
    newColumnSetting(Key k, PopOwner& owner, const ColumnLabels& selected_v, ColumnTypes v);

    void setup_UI() override;
    // Appends an operation row; l == 0 makes the first row (with the name entry
    // and the first operand).
    void add(int l = 1);
    void ok();
    void no();

    // One operation row as shown or typed; first is the first operand, used
    // only in the first row.
    struct RowTexts {
        std::string open, first, op, operand, close;
    };
    // "加" -> "+"; any other text unchanged.
    static std::string changeSet(const std::string& o);
    // The assignment: placeholder['name']=, then per row its bracket, (first
    // operand,) operator, operand and bracket. An operand whose text is exactly
    // the shown text of a column of v is that column (written with its own
    // literal); any other text goes in as typed.
    static std::string makeToString(const std::string& name, const std::vector<RowTexts>& rows,
                                    const ColumnTypes& v);
    std::vector<RowTexts> rowTexts() const;

    std::optional<NewColumnRequest> result;

    ColumnTypes v;
    std::vector<std::string> lv;
    std::string row2, newcolumnname;
    std::vector<std::string> paren_begin_, item_list_1, operate_, item_list_2, paren_end_;
    std::string add_button, ok_button, cancel_button;
};
