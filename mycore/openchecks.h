// What every engine's opening shares: its own failure type, the checks made
// before a reader runs, and small helpers of the opening code. Engine side only.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "myutil/pyhost.h"

namespace openchecks {

// A failure the opening code states itself (its message is the one the user reads).
struct OpenFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A text of the section "Status_Result": (key, default) -> the text shown.
using Word = std::function<std::string(const std::string& key, const std::string& def)>;

bool oneOf(const std::string& s, std::initializer_list<const char*> words);
// A failure to decode text: a codec error, or an encoding name no codec has.
bool isDecodingFailure(const std::exception& e);
// A size for messages: megabytes with one decimal.
std::string megabytes(double bytes);
// Raises the interpreter's OSError for err on filename.
[[noreturn]] void raiseOsError(int err, const std::string& filename);

// Refuses a workbook whose members use an unsupported packing or unpack to
// more than limit bytes (as its zip directory states them); a file that is no
// zip archive passes.
void checkWorkbookSize(const std::string& path, std::uint64_t limit, const Word& word);

// The DBF reader trusts the header: a header length or record length that
// does not match the fields reads every record shifted (garbage, or no end at
// all for a record length of 0), and a record count that does not match the
// file's size means records are missing or were never counted. Such a file is
// refused. After the records there may be the end mark (0x1A) and, after it,
// anything. table is the reader's table object.
void checkDbfHeader(const std::string& path, const py::object& table, const Word& word);

}  // namespace openchecks
