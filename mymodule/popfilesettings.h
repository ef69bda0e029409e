// The settings dialogs of the file commands: how files are opened, how a large
// file is split, how a frame is saved. Their answers are the typed requests
// the engine receives (mycore/requests.h).
#pragma once

#include <vector>

#include "mycore/requests.h"
#include "mymodule/popwindow.h"

// Open settings. result: nothing until OK, then the open parameters
// (file_type, encoding, segment, header, on_bad_lines, engine, convert).
class openFileSetting : public basePopWindow {
public:
    openFileSetting(Key k, PopOwner& root);

    void setup_UI() override;
    // Choice text to value, by the texts of the current language.
    // Header and bad-line boxes: 0, None, "skip", "warn", "error"; 0 for any other text.
    ParamValue changeSet(const std::string& s) const;
    // File-type box: "auto_file_type", "剪贴板", else the text unchanged.
    std::string changeFileSet(const std::string& s) const;
    // Encoding and separator boxes: ",", a tab, "auto_select", else the text unchanged.
    std::string changeSegSet(const std::string& s) const;
    // True for exactly "True".
    static bool Str2Bool(const std::string& s);
    virtual void ok();
    // The settings chosen with OK; nothing when the window was closed. The
    // file type is the box's (the caller settles it per file).
    const std::optional<OpenRequest>& request() const { return result; }
    std::optional<OpenRequest> result;

    // The file types offered under an engine letter, the automatic and clipboard
    // entries given as their texts.
    static std::vector<std::string> fileTypes(const std::string& letter, const std::string& autoText,
                                              const std::string& clipboardText);

    // Widget paths.
    std::string file_types_list, encoding_list, line0box, segment_list, onbadlines, enginebox, convertbox;
    std::string ok_button;
protected:
    // The entries of the header, separator and bad-line boxes, in the current
    // language (changeSet and changeSegSet read them back).
    std::vector<std::string> headerChoices() const;
    std::vector<std::string> separatorChoices() const;
    std::vector<std::string> badLineChoices() const;
};

// Split settings: a reduced open-settings window with the rows per piece.
// splitResult: nothing until OK, then (encoding, header, segment, on_bad_lines,
// chunksize).
// A rows-per-piece text that is not a whole number is refused with a message;
// the window stays open.
class splitFileSetting : public openFileSetting {
public:
    using openFileSetting::openFileSetting;

    void setup_UI() override;
    void ok() override;
    // The settings chosen with OK; nothing when the window was closed.
    const std::optional<SplitRequest>& splitRequest() const { return splitResult; }
    std::optional<SplitRequest> splitResult;

    std::string chunksize;  // widget path
    std::string note;       // widget path
};

// Save settings. result: nothing until OK, then (ext, encoding, index, cut,
// cut_key), to_ext the same type as ext.
class saveFileSetting : public basePopWindow {
public:
    // cols: the frame's column labels as the engine gives them.
    saveFileSetting(Key k, ColumnLabels cols, PopOwner& root);

    void setup_UI() override;
    // Index box: True, False, or 1 for any other text.
    ParamValue changeSet(const std::string& s) const;
    // Cut box: the whole number typed; 1 for the box's own "off" and "type a
    // number" entries and for an empty box; nothing for any other text, which
    // OK refuses.
    std::optional<ParamValue> changeNumSet(const std::string& s) const;
    // Key box: the column name, or "" for the "off" entry and for a text that
    // names no text column of the frame. The box shows a shortened copy of a
    // long name; that copy stands for the full name.
    std::string changeKeycut(const std::string& s) const;
    void ok();
    // The settings chosen with OK (to_ext the type chosen); nothing when the
    // window was closed.
    const std::optional<CutRequest>& request() const { return result; }
    std::optional<CutRequest> result;

    static std::vector<std::string> fileTypes(const std::string& letter, const std::string& clipboardText,
                                              const std::string& otherText);

    // The frame's column labels (the key box offers the "off" text, then these).
    ColumnLabels cols;

    // Widget paths.
    std::string fileext_list, encoding_list, indexbox, cutbox, cutkeybox;
    std::string ok_button;
};
