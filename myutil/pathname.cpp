/*
 * Finds base names, extensions and stems by searching for the last separator and the last dot.
 * extension() and stem() share extensionDot(), so by default they cut at the same place.
 */
#include "myutil/pathname.h"

#include "myutil/pytext.h"

namespace pathname {

namespace {

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Where the last "/" component starts.
std::size_t componentStart(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

// Position of the extension's dot, or npos.
std::size_t extensionDot(std::string_view path, LeadingDots leading) {
    std::size_t first = componentStart(path);
    if (leading == LeadingDots::PartOfName)
        while (first < path.size() && path[first] == '.') ++first;
    // The search covers the whole path, so a folder's dot can turn up: in "a.b/c" it is at 1,
    // before the component's start at 4, and is refused.
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string_view::npos || dot < first) return std::string_view::npos;
    return dot;
}

}  // namespace

std::string baseName(std::string_view path, Separators separators) {
    std::size_t start = 0;
    if (separators == Separators::WindowsPath && path.size() >= 2 && path[1] == ':' && isDriveLetter(path[0]))
        start = 2;
    const std::size_t sep = path.find_last_of(separators == Separators::Slash ? "/" : "/\\");
    // The later start wins: "C:a.txt" has no separator and keeps 2, while in "C:/d/a.txt" the last
    // slash at 4 moves it to 5.
    if (sep != std::string_view::npos && sep + 1 > start) start = sep + 1;
    return std::string(path.substr(start));
}

std::string extension(std::string_view path, LeadingDots leading) {
    const std::size_t dot = extensionDot(path, leading);
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

std::string extensionWord(std::string_view path, LeadingDots leading) {
    return pytext::lower(extension(path, leading));
}

std::string stem(std::string_view path) {
    const std::size_t dot = extensionDot(path, LeadingDots::PartOfName);
    return std::string(dot == std::string_view::npos ? path : path.substr(0, dot));
}

}  // namespace pathname
