// Parts of a path or a frame name taken apart as text: the base name, the
// extension and the stem. Nothing here looks at the file system.
#pragma once

#include <string>
#include <string_view>

namespace pathname {

// What ends the folder part of a name.
enum class Separators {
    Slash,             // "/" only: a path of this system
    SlashOrBackslash,  // "/" or "\": a name that may come from Windows
    WindowsPath,       // "/" or "\", and a leading drive designator ("C:") even without a separator after it
};

// The last component: what follows the last separator; the whole name when
// it has none, "" when it ends with one.
std::string baseName(std::string_view path, Separators separators = Separators::Slash);

// Whether dots at the start of the last component can begin an extension.
enum class LeadingDots {
    PartOfName,  // ".profile" has no extension
    Count,       // ".profile" has the extension "profile"
};

// The extension as written: what follows the last dot of the last "/"
// component; "" when that component has no such dot.
std::string extension(std::string_view path, LeadingDots leading = LeadingDots::PartOfName);

// The extension lower-cased as the interpreter's str.lower() does (the
// extension word, or type code, of a file).
std::string extensionWord(std::string_view path, LeadingDots leading = LeadingDots::PartOfName);

// The path without its last dot and extension; the whole path when it has no
// extension (leading dots are part of the name).
std::string stem(std::string_view path);

}  // namespace pathname
