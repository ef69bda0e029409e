/*
 * Looks up interface words through an attached text source and answers both kinds of plot request
 * with an error result in place of a picture.
 */
#include "mycore/CsvCore.h"

CsvCore::~CsvCore() = default;

// Only the pointer is kept, so the source must outlive its use here. Null is allowed: languageWord
// then answers the default.
void CsvCore::setgui(const TextLookup* gui) { mygui = gui; }

std::string CsvCore::languageWord(const std::string& section, const std::string& key, const std::string& def) const {
    if (!mygui) return def;
    return mygui->getLanguageWord(section, key, def);
}

// Plots are the out-of-core engine's; an engine without them says so.
namespace {

// The frame name comes first, then the error heading, then the reason.
OperationResult noPlots(const std::string& name, const std::string& wrongInfo, const std::string& notOffered) {
    return opresult::exception(name + wrongInfo + notOffered + "\n");
}

}  // namespace

OperationResult CsvCore::Plot1d(const std::string& name, const Plot1dRequest&) {
    return noPlots(name, statusWord("wrong_info", "错误，信息:\n"),
                   statusWord("plot_not_offered", "当前的核心不支持图像显示。"));
}

OperationResult CsvCore::Plot2d(const std::string& name, const Plot2dRequest&) {
    return noPlots(name, statusWord("wrong_info", "错误，信息:\n"),
                   statusWord("plot_not_offered", "当前的核心不支持图像显示。"));
}
