// The licence window: the text of "license.txt" (working folder) in a plain,
// word-wrapped text area with a Close button.
#pragma once

#include <string>

#include "mymodule/sitePopWindow.h"

class LicenseShow : public sitePopWindow {
public:
    explicit LicenseShow(Key k);

    // Builds the widgets, then loads the file. A file that is missing,
    // unreadable or not UTF-8 is thrown (std::runtime_error) after the
    // widgets exist: the window stays, empty, with a working Close button.
    void setup_UI() override;
    // Replaces the whole text with the file's.
    void open_license();
    void close_window();

    // The text area.
    std::string text;

    static constexpr const char* kLicenseFile = "license.txt";
};

namespace license {

// A file's bytes as UTF-8 text with every CRLF and lone CR turned into LF; a
// byte-order mark stays the first character. Throws std::runtime_error when
// the bytes are not valid UTF-8 (overlong forms, surrogates and code points
// past U+10FFFF included).
std::string decodeText(const std::string& bytes);

}  // namespace license
