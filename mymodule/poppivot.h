// The pivot-table dialog: four multiple-choice lists (row dimension, column
// dimension, values, aggregate functions) over the columns of one frame, as
// they stood when the dialog opened. Its owner is the main window.
//
// OK hands back a PivotRequest: the column labels picked in each of the first
// three lists, in list order (whatever the order of the clicks), the labels
// themselves (a frame read without a header row has whole-number labels);
// the aggregate names ("count", "sum", "mean") picked in the fourth; then the
// four fixed items. Cancel or closing the window: no request. The dialog
// checks nothing and never calls the engine.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mycore/requests.h"
#include "mymodule/popwindow.h"

class PivotTableDialog : public basePopWindow {
public:
    PivotTableDialog(Key k, PopOwner& root, std::string select_filename);

    void setup_UI() override;
    // Empties box, then appends one line per text, in order.
    void refreshKeysWindow(const std::string& box, const std::vector<std::string>& keyslist);
    // The labels of the selected lines of one of the three column lists, top to bottom.
    ColumnLabels getSelectedKeys(const std::string& ListboxObject) const;
    // The aggregate names of the selected lines of the aggregate list, top to bottom.
    std::vector<std::string> getSelectedAggregates() const;
    // The aggregate name of a shown aggregate text; any other text unchanged.
    std::string changeSet(const std::string& s) const;
    void ok();
    void cancel();

    std::string select_filename;
    // The frame's column labels in frame order, read once at opening.
    ColumnLabels ColumnsinFilenamesinRoot;
    // Widget paths.
    std::string pt_index, pt_columns, pt_values, pt_aggfunc, ok_button, cancel_button;

    std::optional<PivotRequest> result;
};
