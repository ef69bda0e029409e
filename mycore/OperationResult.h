// The answer of every engine operation, and of the controller's own messages.
//
// An OperationResult is a Python dict (insertion-ordered), because what it
// carries is mostly Python values: frames, frame names, and maps of them. Keys:
//
//   "result"          always. The kind, a text: "OK", "OK_Status", "OK_Command",
//                     "OK_OpenFiles" or "Exception". Any other text is treated
//                     as "OK_Status" by the caller.
//   "status"          always. The message for the frame's status history: a
//                     text; for "OK_OpenFiles" a dict {frame name: text}.
//   "info"            with "OK", "OK_Command", "OK_OpenFiles". What to show: a
//                     frame name (text: show the registered frame) or a frame
//                     object (show it as it is, unregistered); for
//                     "OK_OpenFiles" a dict {frame name: frame}.
//   "newname"         with "OK" when a derived frame was registered: its name.
//   "open_filenames"  with "OK_OpenFiles": list of the new frame names, in order.
//   "newfilename"     with "OK" of SplitFile: the name of the first piece.
//
// What the caller does per kind:
//   "OK"            store info as the frame's content and status in its history;
//                   register newname / newfilename first when present.
//   "OK_Command"    as "OK", without a new name (info is the source frame name).
//   "OK_OpenFiles"  for each name of open_filenames: register, store info[name]
//                   and status[name].
//   "OK_Status"     store only the status.
//   "Exception"     store only the status (open and split also show an error box).
//
// The helpers below make and read results; the dict itself stays the exchange
// format, so a result can be printed, passed to Python or extended as it is.
#pragma once

#include <string>

#include "myutil/pyhost.h"

using OperationResult = py::dict;

namespace opresult {

inline constexpr const char* kResult = "result";
inline constexpr const char* kStatus = "status";
inline constexpr const char* kInfo = "info";
inline constexpr const char* kNewname = "newname";
inline constexpr const char* kOpenFilenames = "open_filenames";
inline constexpr const char* kNewfilename = "newfilename";

inline constexpr const char* kOK = "OK";
inline constexpr const char* kOKStatus = "OK_Status";
inline constexpr const char* kOKCommand = "OK_Command";
inline constexpr const char* kOKOpenFiles = "OK_OpenFiles";
inline constexpr const char* kException = "Exception";

// {"result": kind, "status": status}
OperationResult make(const std::string& kind, const std::string& status);
// {"result": kind, "status": status, "info": info}; info a frame name or a frame.
OperationResult make(const std::string& kind, const std::string& status, const py::object& info);
OperationResult make(const std::string& kind, const std::string& status, const std::string& info);
// A derived frame registered as name:
// {"result": "OK", "status": status, "info": name, "newname": name}
OperationResult newFrame(const std::string& status, const std::string& name);
// {"result": "Exception", "status": status}
OperationResult exception(const std::string& status);

bool has(const OperationResult& r, const char* key);
// The value under key, or None when absent.
py::object get(const OperationResult& r, const char* key);
// The value under key as a text; "" when absent or not a text.
std::string text(const OperationResult& r, const char* key);

// The kind ("" when absent).
inline std::string kind(const OperationResult& r) { return text(r, kResult); }
// The status when it is a text ("" for a map of texts).
inline std::string status(const OperationResult& r) { return text(r, kStatus); }
// True when info is present and is a frame name (a text).
bool infoIsName(const OperationResult& r);
// info as a frame name ("" when absent or not a text).
inline std::string infoName(const OperationResult& r) { return text(r, kInfo); }

}  // namespace opresult
