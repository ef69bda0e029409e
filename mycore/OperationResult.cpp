/*
 * Builds the plain result values, translates kinds to text and back through one table, and finds
 * one frame's entries in a result that opens several.
 */
#include "mycore/OperationResult.h"

namespace {

struct KindName {
    ResultKind kind;
    const char* text;
};
// Both translations search this table; a kind left out of it would turn into OK_Status either way.
constexpr KindName kKinds[] = {
    {ResultKind::OK, "OK"},
    {ResultKind::OK_Status, "OK_Status"},
    {ResultKind::OK_Command, "OK_Command"},
    {ResultKind::OK_OpenFiles, "OK_OpenFiles"},
    {ResultKind::Exception, "Exception"},
};

}  // namespace

const char* kindText(ResultKind kind) {
    for (const auto& k : kKinds)
        if (k.kind == kind) return k.text;
    return "OK_Status";
}

ResultKind kindFromText(const std::string& text) {
    for (const auto& k : kKinds)
        if (text == k.text) return k.kind;
    return ResultKind::OK_Status;
}

// The first entry with that name wins; an absent name gives an empty text.
std::string OperationResult::statusOf(const std::string& name) const {
    for (const auto& [n, s] : statuses)
        if (n == name) return s;
    return {};
}

ResultInfo OperationResult::infoOf(const std::string& name) const {
    for (const auto& [n, f] : infos)
        if (n == name) return f;
    return {};
}

namespace opresult {

OperationResult make(ResultKind kind, const std::string& status) {
    OperationResult r;
    r.kind = kind;
    r.status = status;
    return r;
}

OperationResult make(ResultKind kind, const std::string& status, const std::string& info) {
    OperationResult r = make(kind, status);
    r.info = info;
    return r;
}

OperationResult make(ResultKind kind, const std::string& status, const FrameHandle& info) {
    OperationResult r = make(kind, status);
    // An empty handle is left out, so hasInfo() answers false instead of reporting a handle that
    // holds no frame.
    if (!info.empty()) r.info = info;
    return r;
}

OperationResult newFrame(const std::string& status, const std::string& name) {
    OperationResult r = make(ResultKind::OK, status, name);
    // The name is set twice: newname has the caller register the frame, info has it shown.
    r.newname = name;
    return r;
}

OperationResult exception(const std::string& status) { return make(ResultKind::Exception, status); }

}  // namespace opresult
