#include "mycore/CsvCore.h"

CsvCore::~CsvCore() = default;

void CsvCore::setgui(const TextLookup* gui) { mygui = gui; }

std::string CsvCore::languageWord(const std::string& section, const std::string& key, const std::string& def) const {
    if (!mygui) return def;
    return mygui->getLanguageWord(section, key, def);
}
