// The column rename dialog: one entry per ticked column for its new name.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mycore/requests.h"
#include "mymodule/popwindow.h"

class renameColumnsSetting : public basePopWindow {
public:
    // v: the ticked columns; frameColumns: every column of the frame, in
    // frame order (to refuse names that would be held twice).
    renameColumnsSetting(Key k, PopOwner& owner, ColumnLabels v, ColumnLabels frameColumns);

    void setup_UI() override;
    // Builds the map; keeps the window open with a message when the new names
    // would give the frame two columns of one name.
    void ok();
    void no();

    // The map, or why there is none.
    struct Built {
        std::optional<LabelTexts> map;
        std::string error;
    };
    // texts[i] is the entry of v[i]. Each column once, at its first place,
    // with the text of its last entry; an empty entry keeps the column's name
    // (the column is left out). Refused (error = messageTwice and the name)
    // when a new name equals the name another column of the frame ends with.
    static Built makeMap(const ColumnLabels& v, const std::vector<std::string>& texts,
                         const ColumnLabels& frameColumns, const std::string& messageTwice);

    std::optional<RenameRequest> result;

    ColumnLabels v, frameColumns;
    std::vector<std::pair<ColumnLabel, std::string>> value;  // column -> its entry
    std::string ok_button, cancel_button;
};
