#include "mycore/OperationResult.h"

namespace opresult {

OperationResult make(const std::string& kind, const std::string& status) {
    OperationResult r;
    r[kResult] = kind;
    r[kStatus] = status;
    return r;
}

OperationResult make(const std::string& kind, const std::string& status, const py::object& info) {
    OperationResult r = make(kind, status);
    r[kInfo] = info;
    return r;
}

OperationResult make(const std::string& kind, const std::string& status, const std::string& info) {
    return make(kind, status, py::object(py::str(info)));
}

OperationResult newFrame(const std::string& status, const std::string& name) {
    OperationResult r = make(kOK, status, name);
    r[kNewname] = name;
    return r;
}

OperationResult exception(const std::string& status) { return make(kException, status); }

bool has(const OperationResult& r, const char* key) { return r.contains(key); }

py::object get(const OperationResult& r, const char* key) {
    if (!r.contains(key)) return py::none();
    return r[key];
}

std::string text(const OperationResult& r, const char* key) {
    if (!r.contains(key)) return {};
    py::object v = r[key];
    if (!py::isinstance<py::str>(v)) return {};
    return v.cast<std::string>();
}

bool infoIsName(const OperationResult& r) {
    return r.contains(kInfo) && py::isinstance<py::str>(r[kInfo]);
}

}  // namespace opresult
