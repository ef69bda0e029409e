// The names of the files a cut save writes: one per key value or per number,
// each in the chosen folder and none twice.
#pragma once

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>

// The file-name part made from a key value: characters that separate folders
// or that common file systems refuse become "_", cut to whole characters
// within maxBytes.
std::string safeNamePart(const std::string& text, std::size_t maxBytes);

class CutSaveNames {
public:
    // stem: the target path without its extension; ext: the extension.
    CutSaveNames(const std::string& stem, const std::string& ext);
    // "<stem>_<key part>.<ext>", a counter added when the name is taken already.
    std::string byKey(const std::string& keyText);
    // "<stem>_<i>.<ext>".
    std::string byNumber(long long i);

private:
    std::string name(const std::string& part) const;
    std::string take(const std::string& path);

    std::string stem_, ext_, base_;
    std::filesystem::path folder_;
    std::set<std::string> used_;
};
