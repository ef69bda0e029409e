// Column names of Parquet files as the files hold them. DuckDB compares
// names without regard to (ASCII) case: it reads a column "a" beside "A" as
// "a_1", and writes it under that name too.
#pragma once

#include <string>
#include <vector>

namespace duckparquet {

// The file's top-level field names, in order, as stored.
std::vector<std::string> fieldNames(const std::string& path);

// Whether two of the names are equal but for case (DuckDB would rename the
// second one when it writes them).
bool anyEqualButForCase(const std::vector<std::string>& names);

// Throws DuckError naming the names that equal an earlier one but for case:
// such columns cannot be written under their own names. `what` ends the
// message (what was not done).
void refuseNamesEqualButForCase(const std::vector<std::string>& names, const std::string& what);

}  // namespace duckparquet
