#include "mainwin_fixture.h"
#include "recorder.h"

namespace mainwin_test {

namespace {
std::vector<std::string> labels(const py::list& l) {
    std::vector<std::string> out;
    for (const auto& c : l) out.push_back(pyhost::str(c));
    return out;
}
}  // namespace

std::string Recorder::shapeOf(const std::string& method) {
    static const std::vector<std::string> none = {"About", "License", "popMySite", "MyAD", "HealthGroup",
                                                  "Support", "Support_Exit", "OpenFiles", "OpenConcatFiles",
                                                  "SplitFile"};
    if (std::find(none.begin(), none.end(), method) != none.end()) return "none";
    if (method == "ModifyFileName") return "rename";
    if (method == "runPandasCommand") return "command";
    if (method == "runToolsCommand") return "tool";
    return "data";
}

Recorder::Recorder() {
    auto& ctl = controller();
    saved_ = ctl.methods();
    for (const auto& [key, method] : myGUI::dispatchNames()) {
        std::string m = method;
        std::string shape = shapeOf(m);
        if (shape == "none") {
            ctl.addMethod(m, command_shape::NoArgs([this, m] { calls.push_back({m, {}, {}}); }));
        } else if (shape == "rename") {
            ctl.addMethod(m, command_shape::Rename([this, m](const std::string& a, const std::string& b) {
                              calls.push_back({m, {a, b}, {}});
                              return renameAnswer;
                          }));
        } else if (shape == "command") {
            ctl.addMethod(m, command_shape::Command([this, m](const std::string& name, const std::string& rows,
                                                              const py::list& cols, const std::string& c,
                                                              const std::string& t) {
                              calls.push_back({m, {name, rows, c, t}, labels(cols), true});
                          }));
        } else if (shape == "tool") {
            ctl.addMethod(m, command_shape::Tool([this, m](const std::string& name, const std::string& rows,
                                                           const py::list& cols, ordered_json& entry) {
                              calls.push_back({m, {name, rows}, labels(cols), true, &entry});
                              if (!writeIntoEntry.empty()) entry[writeIntoEntry] = true;
                          }));
        } else {
            ctl.addMethod(m, command_shape::Data([this, m](const std::string& name, const std::string& rows,
                                                           const py::list& cols) {
                              calls.push_back({m, {name, rows}, labels(cols), true});
                          }));
        }
    }
}

Recorder::~Recorder() {
    auto& ctl = controller();
    for (const auto& [key, method] : myGUI::dispatchNames()) ctl.removeMethod(method);
    for (const auto& [name, m] : saved_) ctl.addMethod(name, m);
}

}  // namespace mainwin_test
