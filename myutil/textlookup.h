// What the engine, the views and the dialogs need of the main window's texts.
#pragma once

#include <string>

class TextLookup {
public:
    virtual ~TextLookup() = default;
    // The visible text named by (section, key, default text) in the interface
    // language; never fails.
    virtual std::string getLanguageWord(const std::string& sec, const std::string& item,
                                        const std::string& default_word = "") const = 0;
};
