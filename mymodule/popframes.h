// The dialogs that pick open frames: concatenate, merge, and the two-key merge
// of the out-of-core engine. Their owner is the main window.
//
// The frame lists show each open frame by the last part of its name, in the
// file list's order, as it stood when the dialog was built; line p stands for
// the p-th name of that list, so each line keeps standing for the frame whose
// name it shows even when frames are opened or closed meanwhile. Column lists
// are asked of the owner when a frame is picked.
#pragma once

#include <vector>

#include "mymodule/popwindow.h"

// Concatenate. info: [] until OK, then [names in list order, axis 0 or 1].
class ConcatFilesDialog : public basePopWindow {
public:
    ConcatFilesDialog(Key k, PopOwner& root);

    void setup_UI() override;
    void ListBoxClick();
    // The full names of the selected lines of a frame list, top to bottom.
    std::vector<std::string> getListFilenames(const std::string& ListboxObject) const;
    void ok();
    void cancel();

    std::vector<std::string> FilenamesinRoot;

    // Widget paths and the axis variable.
    std::string concatFiles, opt;
    std::string keep_columns_button, keep_rows_button, ok_button, cancel_button;
};

// Merge (engines P and X). info: [] until OK, then
// [main frame and merged frames, key columns, "left" | "inner" | "outer"].
class MultiFilesDialog : public basePopWindow {
public:
    MultiFilesDialog(Key k, PopOwner& root);

    void setup_UI() override;
    // Refills the key list with the columns every selected frame has.
    void ListBoxClick();
    std::vector<std::string> getListFilenames(const std::string& ListboxObject) const;
    // The ordered intersection: the first list (order and repeats kept),
    // narrowed by each later one; labels compare as the interpreter's ==.
    static std::vector<py::object> getSameKeys(const std::vector<std::vector<py::object>>& l);
    // The texts of the selected lines of a list box, top to bottom.
    std::vector<std::string> getSelectedKeys(const std::string& ListboxObject) const;
    void refreshKeysWindow(const std::vector<py::object>& keyslist);
    void ok();
    void cancel();

    std::vector<std::string> FilenamesinRoot;

    // Widget paths and the join-kind variable.
    std::string mainFile, mergeFiles, mergeKeys, mergetype;
    std::vector<std::string> type_buttons;  // left, inner, outer
    std::string ok_button, cancel_button;
};

// Two-key merge (engine V). info: [] until OK, then
// [[main frame, merged frame], [main key, merged key], "left" | "inner"].
// OK does nothing while either key list has no picked key.
class VaexFilesDialog : public basePopWindow {
public:
    VaexFilesDialog(Key k, PopOwner& root);

    void setup_UI() override;
    void f1_ListBoxClick();
    void f2_ListBoxClick();
    std::vector<std::string> getListFilenames(const std::string& ListboxObject) const;
    std::vector<std::string> getSelectedKeys(const std::string& ListboxObject) const;
    void refreshKeysWindow(const std::string& which, const std::vector<py::object>& keyslist);
    void ok();
    void cancel();

    std::vector<std::string> FilenamesinRoot;

    // Widget paths and the join-kind variable.
    std::string mainFile, f1_mergeKeys, mergeFiles, f2_mergeKeys, mergetype;
    std::vector<std::string> type_buttons;  // left, inner
    std::string ok_button, cancel_button;

private:
    void pickFrame(const std::string& frames, const std::string& keys);
};
