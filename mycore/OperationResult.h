// The answer of every engine operation, and of the controller's own messages:
// a plain value (no interpreter types), copied freely.
//
//   kind            OK, OK_Status, OK_Command, OK_OpenFiles or Exception; its
//                   text (kindText) is "OK", "OK_Status", ... A kind read back
//                   from a text no kind has counts as OK_Status.
//   status          the message for the frame's status history. For
//                   OK_OpenFiles: one text per new frame (statuses).
//   info            with OK, OK_Command, OK_OpenFiles: what to show. A frame
//                   name (show the registered frame) or a frame handle (show
//                   that frame as it is, unregistered). For OK_OpenFiles: one
//                   such value per new frame (infos).
//   newname         with OK when a derived frame was registered: its name.
//   open_filenames  with OK_OpenFiles: the new frame names, in order.
//   newfilename     with OK of splitting: the name of the first piece.
//
// What the caller does per kind:
//   OK            store info as the frame's content and status in its history;
//                 register newname / newfilename first when present.
//   OK_Command    as OK, without a new name (info is the source frame name).
//   OK_OpenFiles  for each name of open_filenames: register, store infos[name]
//                 and statuses[name].
//   OK_Status     store only the status.
//   Exception     store only the status (open and split also show an error box).
//
// printed(result) gives the text the interpreter prints for the dict this
// result stands for ({'result': 'OK', 'status': ..., 'info': ...}), keys in
// the order result, status, info, newname, open_filenames, newfilename.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "mycore/FrameHandle.h"

enum class ResultKind { OK, OK_Status, OK_Command, OK_OpenFiles, Exception };

// "OK", "OK_Status", "OK_Command", "OK_OpenFiles", "Exception".
const char* kindText(ResultKind kind);
// The kind of a text; OK_Status for a text no kind has.
ResultKind kindFromText(const std::string& text);

// What a result shows: nothing, a registered frame by name, or a frame itself.
using ResultInfo = std::variant<std::monostate, std::string, FrameHandle>;

struct OperationResult {
    ResultKind kind = ResultKind::OK_Status;
    std::string status;
    ResultInfo info;
    std::optional<std::string> newname;
    std::optional<std::string> newfilename;
    // OK_OpenFiles only: per new frame, in the order of open_filenames.
    std::vector<std::string> open_filenames;
    std::vector<std::pair<std::string, std::string>> statuses;
    std::vector<std::pair<std::string, ResultInfo>> infos;

    bool hasInfo() const { return !std::holds_alternative<std::monostate>(info); }
    // info as a frame name ("" when it is none or a frame).
    std::string infoName() const {
        const auto* s = std::get_if<std::string>(&info);
        return s ? *s : std::string();
    }
    // The status of one frame of an OK_OpenFiles result ("" when absent).
    std::string statusOf(const std::string& name) const;
    // What to show for one frame of an OK_OpenFiles result (nothing when absent).
    ResultInfo infoOf(const std::string& name) const;
};

namespace opresult {

// {kind, status}
OperationResult make(ResultKind kind, const std::string& status);
// {kind, status, info}; info a frame name.
OperationResult make(ResultKind kind, const std::string& status, const std::string& info);
// {kind, status, info}; info a frame.
OperationResult make(ResultKind kind, const std::string& status, const FrameHandle& info);
// A derived frame registered as name: OK, info = newname = name.
OperationResult newFrame(const std::string& status, const std::string& name);
// {Exception, status}
OperationResult exception(const std::string& status);

}  // namespace opresult

// The interpreter's printed form of the dict the result stands for.
std::string printed(const OperationResult& result);
