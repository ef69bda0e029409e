// What a dialog reads from its owner: the controller for most dialogs, the
// main window for the frame-picking ones. Both implement this interface.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mycore/ColumnLabel.h"
#include "myutil/textlookup.h"

class PopOwner : public TextLookup {
public:
    // The engine letter of the run: "P", "V" or "X".
    virtual std::string engineLetter() const = 0;
    // 0 Chinese, 1 English.
    virtual int languageIndex() const = 0;
    // The full names of the open frames, in the order of the file list (newest first).
    virtual std::vector<std::string> openFrameNames() const = 0;
    // The column labels of an open frame in frame order, as the engine gives
    // them (texts, or numbers for a file read without a header line); nothing
    // when the frame is unknown.
    virtual std::optional<ColumnLabels> frameColumns(const std::string& name) const = 0;
    // Opens the regex builder page (the controller does; others ignore it).
    virtual void jumpRegexServer() {}
    // The application's root window: destroying it ends the run.
    virtual std::string applicationRoot() const { return "."; }
};
