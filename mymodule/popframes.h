// The dialogs that pick open frames: concatenate, merge, and the two-key merge
// of the out-of-core engine. Their owner is the main window.
//
// The frame lists show each open frame by the last part of its name, in the
// file list's order, as it stood when the dialog was built; line p stands for
// the p-th name of that list, so each line keeps standing for the frame whose
// name it shows even when frames are opened or closed meanwhile. Column lists
// are asked of the owner when a frame is picked. A line shows a shortened copy
// of a long name; what the dialog hands back is always the full name.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "mycore/requests.h"
#include "mymodule/popwindow.h"

// What the three share: the frame names as they stood when the dialog was
// built, the lines picked in a frame list, and OK and Cancel.
class FramesDialog : public basePopWindow {
public:
    // The full names of the selected lines of a frame list, top to bottom.
    std::vector<std::string> getListFilenames(const std::string& ListboxObject) const;
    virtual void ok() = 0;
    void cancel();

    std::vector<std::string> FilenamesinRoot;
    std::string ok_button, cancel_button;

protected:
    // Titles the window with the owner's text (Pop_Window, titleKey) and
    // takes the owner's open frames.
    FramesDialog(Key k, PopOwner& owner, const char* titleKey, const char* titleDefault);
    // A frame list box, one line per frame (its short name).
    void fillFrames(const std::string& listbox) const;
    // A key list box, one line per key (its text); replaces the lines.
    void fillKeys(const std::string& listbox, const ColumnLabels& keys);
    // The labels behind the selected lines of a key list box, top to bottom.
    ColumnLabels pickedKeys(const std::string& listbox) const;
    // The picked frames of the main list, then those of the merged list.
    std::vector<std::string> pickedFrames(const std::string& mainList, const std::string& mergedList) const;
    // One radio button per join kind (value, default text) in parent, each
    // packed, setting variable; answers them in order.
    std::vector<std::string> joinKindButtons(const std::string& parent, const std::string& variable,
                                             const std::vector<std::pair<const char*, const char*>>& kinds);
    // OK, then Cancel, each packed at the right of row.
    void okCancelAtRight(const std::string& row);

private:
    // per key list box: the label behind each line
    std::map<std::string, ColumnLabels> keyLabels_;
};

// Concatenate. result: nothing until OK, then the names in list order and the
// axis 0 or 1.
class ConcatFilesDialog : public FramesDialog {
public:
    ConcatFilesDialog(Key k, PopOwner& root);

    void setup_UI() override;
    void ListBoxClick();
    void ok() override;

    std::optional<ConcatRequest> result;

    // Widget paths and the axis variable.
    std::string concatFiles, opt;
    std::string keep_columns_button, keep_rows_button;
};

// Merge (engines P and X). result: nothing until OK, then the main frame and
// the merged frames, the key columns, "left" | "inner" | "outer".
class MultiFilesDialog : public FramesDialog {
public:
    MultiFilesDialog(Key k, PopOwner& root);

    void setup_UI() override;
    // Refills the key list with the columns every selected frame has.
    void ListBoxClick();
    // The ordered intersection: the first list (order and repeats kept),
    // narrowed by each later one; labels compare as the interpreter's ==.
    static ColumnLabels getSameKeys(const std::vector<ColumnLabels>& l);
    // The keys of the selected lines of the key list, top to bottom.
    ColumnLabels getSelectedKeys(const std::string& ListboxObject) const;
    void refreshKeysWindow(const ColumnLabels& keyslist);
    void ok() override;

    std::optional<MergeRequest> result;

    // Widget paths and the join-kind variable.
    std::string mainFile, mergeFiles, mergeKeys, mergetype;
    std::vector<std::string> type_buttons;  // left, inner, outer
};

// Two-key merge (engine V). result: nothing until OK, then the main frame and
// the merged frame, the main key and the merged key, "left" | "inner".
// OK does nothing while either key list has no picked key.
class VaexFilesDialog : public FramesDialog {
public:
    VaexFilesDialog(Key k, PopOwner& root);

    void setup_UI() override;
    void f1_ListBoxClick();
    void f2_ListBoxClick();
    ColumnLabels getSelectedKeys(const std::string& ListboxObject) const;
    void refreshKeysWindow(const std::string& which, const ColumnLabels& keyslist);
    void ok() override;

    std::optional<MergeRequest> result;

    // Widget paths and the join-kind variable.
    std::string mainFile, f1_mergeKeys, mergeFiles, f2_mergeKeys, mergetype;
    std::vector<std::string> type_buttons;  // left, inner

private:
    void pickFrame(const std::string& frames, const std::string& keys);
};
