#include "myutil/displaytext.h"

namespace displaytext {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026

// A byte that continues a UTF-8 sequence (10xxxxxx) starts no character.
bool startsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

}  // namespace

std::string shorten(std::string_view text, std::size_t maxChars) {
    if (maxChars == 0) return {};
    std::size_t count = 0, cut = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!startsCharacter(text[i])) continue;
        if (count == maxChars - 1) cut = i;  // where the ellipsis goes, should the text be too long
        if (++count > maxChars) return std::string(text.substr(0, cut)).append(kEllipsis);
    }
    return std::string(text);
}

std::size_t characters(std::string_view text) {
    std::size_t count = 0;
    for (char c : text)
        if (startsCharacter(c)) ++count;
    return count;
}

}  // namespace displaytext
