#include "mycore/CsvCore.h"

#include <stdexcept>

#include "mycore/FrameAccess.h"
#include "myutil/cancel.h"

namespace {

// What commands see as `self`. It refers to the engine while the engine lives;
// a reference kept beyond that (in a frame's attributes, say) fails cleanly.
struct EngineRef {
    CsvCore* engine = nullptr;
    CsvCore& get() const {
        if (!engine) throw std::runtime_error("the data engine has been closed");
        return *engine;
    }
};

// Placeholders are replaced as whole names only (by the interpreter's tokenizer).
py::object replaceFunction() { return pyhost::helperModule("placeholders").attr("replace_placeholder"); }

}  // namespace

PYBIND11_EMBEDDED_MODULE(zerav_engine, m) {
    py::class_<EngineRef>(m, "Engine")
        .def_property_readonly("dataframe_dicts", [](const EngineRef& r) { return r.get().dataframe_dicts; })
        .def_property_readonly("row_number_current", [](const EngineRef& r) { return r.get().row_number_current; })
        .def_property_readonly("row_show_numbers", [](const EngineRef& r) { return r.get().row_show_numbers; })
        .def_property_readonly("column_show_numbers",
                               [](const EngineRef& r) { return r.get().column_show_numbers; })
        .def("GetDataFrameFromDicts",
             [](const EngineRef& r, const std::string& filename) { return r.get().GetDataFrameFromDicts(filename); })
        .def("__repr__", [](const EngineRef& r) {
            return std::string(r.engine ? "<data engine>" : "<data engine (closed)>");
        });
}

CsvCore::CsvCore() {
    module_globals_["__builtins__"] = py::module_::import("builtins");
}

CsvCore::~CsvCore() {
    if (!Py_IsInitialized()) {
        // The interpreter has gone: the Python values can no longer be released.
        dataframe_dicts.release();
        module_globals_.release();
        self_.release();
        return;
    }
    py::gil_scoped_acquire gil;
    if (self_) self_.cast<EngineRef&>().engine = nullptr;
    // The engine owns its frames: they go with it (released here, under the GIL).
    dataframe_dicts.clear();
    py::object registry(std::move(dataframe_dicts));
    py::object globals(std::move(module_globals_));
    py::object self(std::move(self_));
}

void CsvCore::setgui(const TextLookup* gui) { mygui = gui; }

py::object CsvCore::GetDataFrameFromDicts(const std::string& filename) const {
    py::str key(filename);
    if (!dataframe_dicts.contains(key)) return py::none();
    return dataframe_dicts[key];
}

const FrameAccess& CsvCore::frameAccess() const {
    static const FrameAccess plain;
    return plain;
}

FrameWindow CsvCore::frameWindow(const std::string& filename) const {
    py::gil_scoped_acquire gil;
    return frameAccess().window(GetDataFrameFromDicts(filename));
}

FrameWindow CsvCore::frameWindow(const py::object& frame) const {
    py::gil_scoped_acquire gil;
    return frameAccess().window(frame);
}

ColumnChoices CsvCore::columnChoices(const py::list& labels) const {
    py::gil_scoped_acquire gil;
    return FrameAccess::columnChoices(labels);
}

void CsvCore::ReleaseDataFrameFromDicts(const std::string& filename) {
    py::str key(filename);
    if (dataframe_dicts.contains(key)) dataframe_dicts.attr("pop")(key);
}

bool CsvCore::ModifyDataFrameKeyFromDict(const std::string& filename, const std::string& to_filename) {
    py::str from(filename), to(to_filename);
    if (!dataframe_dicts.contains(from) || dataframe_dicts.contains(to)) return false;
    py::object df = dataframe_dicts.attr("pop")(from);
    dataframe_dicts[to] = df;
    return true;
}

py::object CsvCore::GetPrintText_DataFrameFromDicts(const std::string& filename) {
    py::object df = GetDataFrameFromDicts(filename);
    if (df.is_none()) return df;
    return select_data(df);
}

std::string CsvCore::replacePlaceholder(const std::string& text, const std::string& key, const std::string& ref) {
    if (key.empty()) return text;
    return replaceFunction()(text, key, ref).cast<std::string>();
}

py::object CsvCore::pySelf() {
    if (!self_) {
        py::module_::import("zerav_engine");  // registers the Engine type
        self_ = py::cast(EngineRef{this});
    }
    return self_;
}

std::string CsvCore::languageWord(const std::string& section, const std::string& key, const std::string& def) const {
    if (!mygui) return def;
    return mygui->getLanguageWord(section, key, def);
}

std::string CsvCore::errorText(const std::exception& e) {
    if (auto* pe = dynamic_cast<const py::error_already_set*>(&e)) return pyhost::errorMessage(*pe);
    return e.what();
}

OperationResult CsvCore::failure(const std::string& filename, const std::string& message) const {
    return opresult::exception(filename + statusWord("wrong_info", "错误，信息:\n") + message + "\n");
}

OperationResult CsvCore::guarded(const std::string& filename, const std::function<OperationResult()>& work) const {
    try {
        return work();
    } catch (const std::exception& e) {
        return failure(filename, errorText(e));
    } catch (...) {
        return failure(filename, "unknown error");
    }
}

OperationResult CsvCore::OpenConcatDataFiles(const std::vector<std::string>& filenames, const py::dict&) {
    return notAvailable("OpenDataFiles (open_concat_files)", filenames.empty() ? std::string() : filenames.front());
}

OperationResult CsvCore::notAvailable(const char* operation, const std::string& filename) const {
    return failure(filename, std::string(operation) + ": this operation is not available yet");
}

py::object CsvCore::frame(const std::string& filename) const {
    return dataframe_dicts[py::str(filename)];
}

void CsvCore::store(const std::string& filename, const py::object& value) {
    cancel::commitPoint();
    dataframe_dicts[py::str(filename)] = value;
}

void CsvCore::printLine(const std::string& line) {
    py::module_::import("sys").attr("stdout").attr("write")(line + "\n");
}
