// The option dialogs of the group-by and duplicate commands: one editable
// combo box of fixed choices, Cancel and OK. Each hands back the value of the
// chosen option, or nothing when the window was closed without OK.
//
// A shown text maps to its choice through the same text look-ups that filled
// the list, so the value does not depend on the language. A typed text that
// is none of the listed ones (or an emptied field) gives the first choice; a
// text listed twice gives the later choice.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mycore/requests.h"
#include "mymodule/popwindow.h"

class OptionChoiceDialog : public basePopWindow {
public:
    // One choice: its text key in the section "Pop_Window" and default text.
    struct Choice {
        const char* key;
        const char* text;
    };
    struct Look {
        const char* titleKey;
        const char* titleText;
        const char* labelKey;
        const char* labelText;
        int width, height;
        int comboWidth;  // in characters; 0 for the toolkit's default
    };

    void setup_UI() override;
    // OK: stores the value of the shown text, then closes.
    virtual void yes() = 0;
    // Cancel: closes; no value.
    void no();
    // The position in the choice table of shown text s (see above).
    std::size_t choiceOf(const std::string& s) const;
    // The choices' texts in the current language, in table order.
    std::vector<std::string> choiceTexts() const;

    std::string no_text, yes_text;
    // Widget paths: the combo box and the two buttons.
    std::string keep, no_button, yes_button;

protected:
    OptionChoiceDialog(Key k, PopOwner& owner, const Look& look, std::vector<Choice> choices);

private:
    Look look_;
    std::vector<Choice> choices_;
};

// The aggregate of a group-by: "count()", "sum()", "mean()", "max()" or "min()".
class setGroupby : public OptionChoiceDialog {
public:
    setGroupby(Key k, PopOwner& root);
    std::string changeSet(const std::string& s) const;
    void yes() override;
    std::optional<std::string> result;
};

// Which row of each group of equal rows survives dropping: first, last, none (False).
class setDropDuplicates : public OptionChoiceDialog {
public:
    setDropDuplicates(Key k, PopOwner& root);
    KeepRule changeSet(const std::string& s) const;
    void yes() override;
    std::optional<KeepRule> result;
};

// Which rows of each group of equal rows are shown: all (False), all but the
// first ("first"), all but the last ("last").
class setFindDuplicated : public OptionChoiceDialog {
public:
    setFindDuplicated(Key k, PopOwner& root);
    KeepRule changeSet(const std::string& s) const;
    void yes() override;
    std::optional<KeepRule> result;
};
