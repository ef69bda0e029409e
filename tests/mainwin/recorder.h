// Stand-in controller methods that record how they were called. The real
// methods are put back when the recorder goes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "mainprogram/controller.h"
#include "mainprogram/mygui.h"

namespace mainwin_test {

struct Call {
    std::string method;
    std::vector<std::string> args;  // the texts, in order
    std::vector<std::string> columns;  // str() of each label, when a Column list came
    bool hadColumns = false;
    ordered_json* entry = nullptr;
};

class Recorder {
public:
    // Replaces every method the dispatch table names.
    Recorder();
    ~Recorder();
    std::vector<Call> calls;
    bool renameAnswer = true;
    // a tool command may write into the entry it was given
    std::string writeIntoEntry;

    // The shape of a method, by its name: "none", "data", "rename", "command", "tool".
    static std::string shapeOf(const std::string& method);

private:
    std::map<std::string, CommandMethod> saved_;
};

}  // namespace mainwin_test
