/*
 * Replaces the controller methods named in the dispatch table with lambdas that append a Call to
 * calls. The shape, chosen from the method name, decides which Selection fields are copied. Since
 * the lambdas capture this, the recorder must outlive their registration; the destructor removes
 * them and re-adds the saved set.
 */
#include "mainwin_fixture.h"
#include "recorder.h"

namespace mainwin_test {

namespace {
std::vector<std::string> labels(const ColumnLabels& l) {
    std::vector<std::string> out;
    for (const auto& c : l) out.push_back(c.text());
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
        ctl.addMethod(m, [this, m, shape](const Selection& s) {
            if (shape == "none") {
                calls.push_back({m, {}, {}});
            } else if (shape == "rename") {
                calls.push_back({m, {s.frame, s.to_name}, {}});
                s.renamed = renameAnswer;
            } else if (shape == "command") {
                calls.push_back({m, {s.frame, s.rows, s.command, s.run_type}, labels(s.columns), true});
            } else if (shape == "tool") {
                calls.push_back({m, {s.frame, s.rows}, labels(s.columns), true, s.tool});
                // Writes through the pointer, so the change lands in the caller's own entry; with
                // writeIntoEntry set, s.tool must not be null.
                if (!writeIntoEntry.empty()) (*s.tool)[writeIntoEntry] = true;
            } else {
                calls.push_back({m, {s.frame, s.rows}, labels(s.columns), true});
            }
        });
    }
}

Recorder::~Recorder() {
    auto& ctl = controller();
    // Removal comes first so a name without a saved method keeps no lambda pointing at a destroyed
    // recorder.
    for (const auto& [key, method] : myGUI::dispatchNames()) ctl.removeMethod(method);
    for (const auto& [name, m] : saved_) ctl.addMethod(name, m);
}

}  // namespace mainwin_test
