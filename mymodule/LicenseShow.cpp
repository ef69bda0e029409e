/*
 * Fills the licence window and loads its text. setup_UI lays out the widgets and then calls
 * open_license, which reads the raw bytes, has license::decodeText check and normalise them, and
 * puts the result in the text area. decodeText steps through the bytes one UTF-8 sequence at a
 * time and throws at the first bad one.
 */
#include "mymodule/LicenseShow.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace license {
namespace {

// Length of the valid UTF-8 sequence at s[i]; 0 when it is not one.
size_t sequenceLength(const std::string& s, size_t i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    // The bounds test comes first, so a sequence cut off by the end of the string fails; the range
    // tests below read b(i + 1) only after cont(i + 1) has held.
    auto cont = [&](size_t k) { return k < s.size() && (b(k) & 0xC0) == 0x80; };
    unsigned char c = b(i);
    if (c < 0x80) return 1;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, so they reach the final return 0, as
    // a stray continuation byte does.
    if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(i + 1) || !cont(i + 2)) return 0;
        if (c == 0xE0 && b(i + 1) < 0xA0) return 0;   // overlong
        if (c == 0xED && b(i + 1) >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
        if (c == 0xF0 && b(i + 1) < 0x90) return 0;   // overlong
        if (c == 0xF4 && b(i + 1) >= 0x90) return 0;  // past U+10FFFF
        return 4;
    }
    return 0;
}

}  // namespace

std::string decodeText(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        size_t n = sequenceLength(bytes, i);
        if (n == 0)
            throw std::runtime_error("'utf-8' codec can't decode byte at position " + std::to_string(i) +
                                     " of the licence file");
        if (bytes[i] == '\r') {
            // The bytes a CR LF b CR c come out as a LF b LF c; the pair is consumed whole, or it
            // would give two line ends.
            out += '\n';
            i += (i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        out.append(bytes, i, n);
        i += n;
    }
    return out;
}

}  // namespace license

LicenseShow::LicenseShow(Key k) : sitePopWindow(k) { tcl().call({"wm", "title", window(), "License"}); }

void LicenseShow::setup_UI() {
    keepWhileOpen();
    center_window(window(), 500, 400);
    text = child(window(), "text");
    // Asking for one line only: the area still takes all the room there is,
    // and the Close button under it is never pushed out of the window.
    tcl().call({"text", text, "-wrap", "word", "-height", 1});
    tcl().call({"pack", text, "-fill", "both", "-expand", 1});
    std::string close = child(window(), "close");
    tcl().call({"button", close, "-text", "Close", "-command", command([this] { close_window(); })});
    tcl().call({"pack", close});
    open_license();
}

void LicenseShow::open_license() {
    std::ifstream in(kLicenseFile, std::ios::binary);
    if (!in) throw std::runtime_error(std::string("No such file or directory: '") + kLicenseFile + "'");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) throw std::runtime_error(std::string("cannot read '") + kLicenseFile + "'");
    std::string content = license::decodeText(bytes.str());
    // Reached only once the file has been read and decoded, so a failed reload leaves the earlier
    // text in place.
    tcl().call({text, "delete", "1.0", "end"});
    tcl().call({text, "insert", "end", content});
}

void LicenseShow::close_window() { close(); }
