/*
 * Builds paths of the form stem_part.ext from a key's cleaned text or a number, recording each in
 * used_ so that byKey() can give a repeated key a counter.
 */
#include "mycore/cutsave_names.h"

#include <stdexcept>
#include <string_view>

namespace fs = std::filesystem;

std::string safeNamePart(const std::string& text, std::size_t maxBytes) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        bool bad = c < 0x20 || c == 0x7F ||
                   std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
        out += bad ? '_' : static_cast<char>(c);
    }
    if (out.size() > maxBytes) {
        // out[n] is the first byte dropped; a continuation byte there means a split character. For
        // "aé" (61 C3 A9) and a limit of 2, n falls to 1, leaving "a".
        std::size_t n = maxBytes;
        while (n > 0 && (static_cast<unsigned char>(out[n]) & 0xC0) == 0x80) --n;  // whole characters only
        out.resize(n);
    }
    return out;
}

CutSaveNames::CutSaveNames(const std::string& stem, const std::string& ext) : stem_(stem), ext_(ext) {
    folder_ = fs::path(stem).parent_path();
    base_ = fs::path(stem).filename().string();
}

std::string CutSaveNames::byKey(const std::string& keyText) {
    // Room for the temporary file's marks and a counter within 255 bytes.
    const std::size_t fixed = base_.size() + 2 + ext_.size() + 12 + 8;
    // A base_ of 10 bytes and an ext_ of 3 make fixed 35, leaving 220 bytes for the key.
    const std::string part = safeNamePart(keyText, fixed < 255 ? 255 - fixed : 1);
    std::string candidate = part;
    // Keys that differ only in replaced characters meet here: a/b gives a_b, then a:b gives a_b_2.
    for (int n = 2; used_.count(name(candidate)); ++n) candidate = part + "_" + std::to_string(n);
    return take(name(candidate));
}

std::string CutSaveNames::byNumber(long long i) { return take(name(std::to_string(i))); }

std::string CutSaveNames::name(const std::string& part) const { return stem_ + "_" + part + "." + ext_; }

std::string CutSaveNames::take(const std::string& path) {
    if (fs::path(path).parent_path() != folder_)
        throw std::runtime_error("a piece would be written outside the chosen folder: " + path);
    used_.insert(path);
    return path;
}
