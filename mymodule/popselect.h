// The record filter dialog: rows of conditions (joiner, brackets, column,
// operator, value) turned into one row mask over the frame placeholder.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mycore/ColumnTypes.h"
#include "mycore/requests.h"
#include "mymodule/popwindow.h"

class selectRecordsSetting : public basePopWindow {
public:
    // selected_v: the ticked columns (all of v's columns are offered when it
    // is empty); v: the frame's columns with their types.
    selectRecordsSetting(Key k, PopOwner& owner, const ColumnLabels& selected_v, ColumnTypes v);

    void setup_UI() override;
    // Appends a condition row; l is the joiner shown at first (0 the empty one,
    // 1 "and").
    void add(int l = 1);
    // Builds the condition; keeps the window open with a message when it
    // cannot (a column the frame lacks, a name held by several columns).
    void ok();
    void no();

    // What one condition row holds, as shown or typed.
    struct RowTexts {
        std::string joiner, open, column, op, value, close;
    };
    // The condition text, or the message saying why there is none.
    struct Built {
        std::optional<std::string> text;
        std::string error;
    };
    // The condition over the placeholder for rows. codes maps shown operator
    // and joiner texts to their codes (a text it lacks passes as typed). A
    // value is quoted (and escaped) for a column of type "object" or "string"
    // under every engine letter, written as typed otherwise. A column is
    // found by its shown text and written with its own literal.
    static Built makeToString(const std::vector<RowTexts>& rows, const ColumnTypes& v,
                              const std::map<std::string, std::string>& codes,
                              const std::string& messageNoColumn, const std::string& messageTwice);
    // The shown operator and joiner texts of the interface language -> codes.
    static std::map<std::string, std::string> codeTable(const TextLookup& texts);
    // The texts of the rows now.
    std::vector<RowTexts> rowTexts() const;

    // The answer; nothing until OK built one.
    std::optional<FilterRequest> result;

    ColumnTypes v;
    std::vector<std::string> lv;  // the offered columns' shown texts
    std::string row2;             // the rows area
    std::vector<std::string> and_or_, paren_begin_, item_list_, operate_, value_, paren_end_;
    std::string add_button, ok_button, cancel_button;
};
