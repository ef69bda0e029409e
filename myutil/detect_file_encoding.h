// Guessing the text encoding of a file from its first bytes (uchardet).
//
// The names handed back are codec names the interpreter knows ("utf-8",
// "gb18030", "shift_jis", ...), so that a file can be opened with them as
// they are. Pure ASCII is answered as "utf-8": the same bytes, and a file that
// is ASCII only at its start still reads when UTF-8 text follows.
//
// Command text reaches this unit as `mydetect` (detect_by_chardet, detect).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "myutil/pyhost.h"

namespace mydetect {

// How many bytes of a file the guess looks at.
inline constexpr std::size_t kSampleBytes = 10000;

// The interpreter's codec name for a name uchardet gives; none for "" (no
// guess). A name the interpreter does not know is answered as it is.
std::optional<std::string> codecName(const std::string& detectorName);

// The verdict on a sequence of bytes: a dict {'encoding': name or None,
// 'confidence': None, 'language': None} (this detector gives no confidence
// and no language).
py::dict detect(std::string_view bytes);

// Reads at most kSampleBytes of the file, writes one line to the interpreter's
// standard output, "自动探测文件编码（探测准确率预估）： " and the printed verdict,
// and answers the verdict's encoding (a text or None). A file that cannot be
// opened or read raises the interpreter's own OSError (py::error_already_set);
// nothing is printed then.
py::object detect_by_chardet(const std::string& filename);

// The unit as a Python module (functions detect_by_chardet and detect).
py::module_ module();

}  // namespace mydetect
