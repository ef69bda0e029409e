/*
 * Recovers a Parquet file's top-level names by walking DuckDB's flat schema listing, and detects
 * names that collide once case is ignored. Both collision checks compare folded copies in a set,
 * so the first spelling passes and later ones count as repeats.
 */
#include "mycore/DuckParquet.h"

#include <cctype>
#include <set>

#include "mycore/DuckDatabase.h"

namespace duckparquet {
namespace {

std::string folded(const std::string& s) {
    std::string out = s;
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes of non-ASCII names can be.
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::vector<std::string> fieldNames(const std::string& path) {
    // the schema's elements depth first: the root, then each field followed
    // by the elements of its children
    std::vector<std::pair<std::string, int64_t>> elements;
    for (auto& row : DuckDatabase::shared().query("SELECT name, num_children FROM parquet_schema(?)", {path}).all()) {
        // A count held as neither integer nor double leaves 0, making the element a leaf.
        int64_t children = 0;
        if (auto* n = std::get_if<int64_t>(&row[1])) children = *n;
        else if (auto* d = std::get_if<double>(&row[1])) children = static_cast<int64_t>(*d);
        elements.emplace_back(duckText(row[0]), children);
    }
    std::vector<std::string> names;
    if (elements.empty()) return names;
    size_t at = 1;
    // the position after the element at `i` and everything below it
    auto after = [&](auto&& self, size_t i) -> size_t {
        int64_t n = elements[i].second;
        size_t next = i + 1;
        for (int64_t k = 0; k < n && next < elements.size(); ++k) next = self(self, next);
        return next;
    };
    // With root(2), a(1), x(0), b(0), this takes a at 1, skips x to reach 3, then takes b.
    for (int64_t k = 0; k < elements[0].second && at < elements.size(); ++k) {
        names.push_back(elements[at].first);
        at = after(after, at);
    }
    return names;
}

bool anyEqualButForCase(const std::vector<std::string>& names) {
    std::set<std::string> seen;
    for (const auto& n : names)
        if (!seen.insert(folded(n)).second) return true;
    return false;
}

void refuseNamesEqualButForCase(const std::vector<std::string>& names, const std::string& what) {
    std::set<std::string> seen;
    std::string twice;
    // Gathers every repeat before throwing: a, A, a reports 'A', 'a'.
    for (const auto& n : names)
        if (!seen.insert(folded(n)).second) twice += (twice.empty() ? "'" : ", '") + n + "'";
    if (!twice.empty())
        throw DuckError("the column names " + twice +
                        " occur more than once (upper and lower case count as the same); " + what);
}

}  // namespace duckparquet
