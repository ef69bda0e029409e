// Driving dialogs from a test: a stand-in owner, and a way to act on a dialog
// from inside its nested wait.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/guitest.h"
#include "common/testutil.h"
#include "mymodule/mergepopwindow.h"
#include "myutil/pytext.h"
#include "myutil/settings.h"
#include "mycore/PyValues.h"
#include "myutil/tk.h"

namespace dlgtest {

// The owner a dialog reads: texts in either language (English from the
// shipped config.ini), the engine letter, open frames and their columns.
class StandInOwner : public PopOwner {
public:
    explicit StandInOwner(std::string letter = "P", int lang = 0) : letter_(std::move(letter)), lang_(lang) {}

    std::string getLanguageWord(const std::string& sec, const std::string& key,
                                const std::string& def = "") const override {
        if (lang_ == 0 && !def.empty()) return def;
        static SettingsStore* shipped = [] {
            auto* s = new SettingsStore();
            s->read(testutil::sourceDir() + "/config.ini");
            return s;
        }();
        if (!shipped->has(sec, key)) return def;
        std::string v = shipped->get(sec, key);
        std::vector<std::string> fields;
        size_t p = 0;
        while (true) {
            size_t q = v.find('|', p);
            fields.push_back(v.substr(p, q == std::string::npos ? std::string::npos : q - p));
            if (q == std::string::npos) break;
            p = q + 1;
        }
        if (static_cast<size_t>(lang_) >= fields.size()) return def;
        std::string text = fields[static_cast<size_t>(lang_)], out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
                out += '\n';
                ++i;
            } else {
                out += text[i];
            }
        }
        return pytext::strip(out);
    }
    std::string engineLetter() const override { return letter_; }
    int languageIndex() const override { return lang_; }
    std::vector<std::string> openFrameNames() const override { return frames; }
    std::optional<ColumnLabels> frameColumns(const std::string& name) const override {
        auto it = columns.find(name);
        if (it == columns.end()) return std::nullopt;
        ColumnLabels out;
        for (const auto& c : it->second) out.push_back(pyvalues::label(c));
        return out;
    }
    void jumpRegexServer() override { ++jumps; }

    // Adds an open frame (newest last in the list here: tests give the order).
    void addFrame(const std::string& name, const std::vector<std::string>& cols) {
        frames.push_back(name);
        std::vector<py::object> labels;
        for (const auto& c : cols) labels.push_back(py::str(c));
        columns[name] = labels;
    }

    std::vector<std::string> frames;
    std::map<std::string, std::vector<py::object>> columns;
    int jumps = 0;

private:
    std::string letter_;
    int lang_;
};

inline tk::Interp& tcl() { return tk::Interp::get(); }

using testutil::closeByWindowManager;
using testutil::drive;

// Presses `button` of the next message box over `parent` once it shows, and
// keeps its text. Call before the action that opens the box.
struct MessageBoxAnswer {
    std::string text;
    bool seen = false;
};
inline std::shared_ptr<MessageBoxAnswer> answerMessageBox(const std::string& parent, const std::string& button = "ok") {
    auto result = std::make_shared<MessageBoxAnswer>();
    std::string box = (parent == "." ? "" : parent) + ".__tk__messagebox";
    auto name = std::make_shared<std::string>();
    *name = tcl().createCommand([result, box, button, name](const tk::Args&) -> std::string {
        if (tcl().windowExists(box) && tcl().call({"winfo", "ismapped", box}) == "1") {
            result->seen = true;
            result->text = tcl().call({box + ".msg", "cget", "-text"});
            tcl().call({box + "." + button, "invoke"});
            // not deleted while it runs: afterwards
            tcl().call({"after", "idle", std::vector<std::string>{"rename", *name, ""}});
        } else {
            tcl().call({"after", 20, *name});
        }
        return {};
    });
    tcl().call({"after", 20, *name});
    return result;
}

// Picks a line of a list box the way a click does (the selection event included).
inline void clickLine(const std::string& listbox, int line) {
    std::string mode = tcl().call({listbox, "cget", "-selectmode"});
    if (mode == "multiple") {
        bool selected = tcl().call({listbox, "selection", "includes", line}) == "1";
        tcl().call({listbox, "selection", selected ? "clear" : "set", line});
    } else {
        tcl().call({listbox, "selection", "clear", 0, "end"});
        tcl().call({listbox, "selection", "set", line});
    }
    tcl().call({"event", "generate", listbox, "<<ListboxSelect>>"});
}

inline std::vector<std::string> lines(const std::string& listbox) {
    std::vector<std::string> out;
    for (const auto& o : tcl().callObj({listbox, "get", 0, "end"}).list()) out.push_back(o.str());
    return out;
}

inline std::string pyrepr(const py::handle& h) { return pyhost::repr(h); }

// What a dialog answered, printed as the interpreter prints the map or list it
// stands for (the save settings with the dialog's own keys, the frame dialogs
// as [names, axis] and [names, keys, kind]); kNoAnswer while it holds none.
inline const std::string kNoAnswer = "(no answer)";
inline std::string answerOf(const basePopWindow& d) {
    auto texts = [](const std::vector<std::string>& v) {
        py::list l;
        for (const auto& s : v) l.append(py::str(s));
        return l;
    };
    if (auto* q = dynamic_cast<const asknoyes*>(&d)) return q->result ? (*q->result ? "True" : "False") : kNoAnswer;
    if (auto* sp = dynamic_cast<const splitFileSetting*>(&d))
        return sp->splitResult ? printed(sp->splitResult->params()) : kNoAnswer;
    if (auto* o = dynamic_cast<const openFileSetting*>(&d)) return o->result ? printed(o->result->params()) : kNoAnswer;
    if (auto* sv = dynamic_cast<const saveFileSetting*>(&d)) {
        if (!sv->result) return kNoAnswer;
        const CutRequest& r = *sv->result;
        EXPECT_EQ(r.to_ext, r.ext);
        return printed(ParamMap{{"ext", r.ext}, {"encoding", r.encoding}, {"index", r.index}, {"cut", r.cut},
                                {"cut_key", r.cut_key}});
    }
    if (auto* c = dynamic_cast<const ConcatFilesDialog*>(&d)) {
        if (!c->result) return kNoAnswer;
        py::list l;
        l.append(texts(c->result->filenames));
        l.append(py::int_(c->result->axis));
        return pyhost::repr(l);
    }
    const std::optional<MergeRequest>* merge = nullptr;
    if (auto* m = dynamic_cast<const MultiFilesDialog*>(&d)) merge = &m->result;
    if (auto* v = dynamic_cast<const VaexFilesDialog*>(&d)) merge = &v->result;
    if (merge) {
        if (!*merge) return kNoAnswer;
        py::list l;
        l.append(texts((*merge)->filenames));
        py::list keys;
        for (const auto& k : (*merge)->keys) keys.append(pyvalues::object(k));
        l.append(keys);
        l.append(py::str((*merge)->how));
        return pyhost::repr(l);
    }
    if (auto* t = dynamic_cast<const toolsParamsSetting*>(&d)) return t->result ? printed(*t->result) : kNoAnswer;
    ADD_FAILURE() << "no answer printer for this dialog";
    return {};
}

}  // namespace dlgtest
