#include "mycore/CsvCore.h"

CsvCore::~CsvCore() = default;

void CsvCore::setgui(const TextLookup* gui) { mygui = gui; }

std::string CsvCore::languageWord(const std::string& section, const std::string& key, const std::string& def) const {
    if (!mygui) return def;
    return mygui->getLanguageWord(section, key, def);
}

OperationResult CsvCore::Plot1d(const std::string& name, const PlotRequest&) {
    return opresult::exception(name + statusWord("wrong_info", "错误，信息:\n") +
                               "plots are drawn by the out-of-core engine (engine letter V) only\n");
}

OperationResult CsvCore::Plot2d(const std::string& name, const PlotRequest& request) { return Plot1d(name, request); }
