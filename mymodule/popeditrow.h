// The row editor: loads one row of the frame by its number, shows one line per
// column (label, value, type) and answers the values typed for a target row.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mycore/ColumnTypes.h"
#include "mycore/requests.h"
#include "mymodule/popwindow.h"

class editRowSetting : public basePopWindow {
public:
    // The cells of the row a number selects (the engine's look-up).
    using RowLoader = std::function<RowCells(const ParamValue& row_number)>;

    editRowSetting(Key k, PopOwner& owner, std::string filename, ColumnTypes v_dtypes, RowLoader loader);

    void setup_UI() override;
    // Reads the row number, fetches the row and rebuilds the form. A text that
    // is not a whole number does nothing; a number held by several rows says
    // so in a message and leaves the form as it was.
    void load();
    // Answers the form for the target row number; does nothing while the
    // target is not a whole number.
    void ok();

    // The request for the form: texts[i] is the entry of v[i]; loaded the
    // cells shown at the last Load, aligned with v (nothing when no row was
    // found). A column is left out when its entry is empty and its loaded
    // cell is null (or no row was loaded); otherwise it carries the entry's
    // text as typed. Nothing when target is not a whole number.
    static std::optional<EditRowRequest> makeRequest(const ColumnTypes& v, const std::vector<std::string>& texts,
                                                     const std::optional<std::vector<std::optional<std::string>>>& loaded,
                                                     const std::string& target);

    std::optional<EditRowRequest> result;

    std::string filename;
    ColumnTypes v_dtypes;
    RowLoader loader;
    // widgets
    std::string canvas, scrollbar, frame, ln, load_button;
    std::string row1, row2, row3, replace_number, ok_button;
    std::vector<std::string> value;  // one entry per column of v_dtypes
    // the cells shown at the last Load (aligned with v_dtypes), nothing when
    // no row was found; unset before the first Load
    std::optional<std::optional<std::vector<std::optional<std::string>>>> the_value;

private:
    void followContent();
    int loads_ = 0;
};
