/*
 * Fills the catalogue update's settings from the build's constants and offers two downloads that
 * differ only in the version key they pass and reduce the outcome to a bool.
 */
#include "mainprogram/catalogue_update.h"

#include "mycore/mySetting.h"

namespace catalogue {

DownloadOptions defaultDownloadOptions() {
    DownloadOptions o;
    o.public_key = mySettingConfig::catalogue_public_key;
    return o;
}

// Built on the first call and shared from then on, so a change made through the reference lasts.
UpdateSettings& updateSettings() {
    static UpdateSettings settings{mySettingConfig::myToolsMapJsonUrl, mySettingConfig::myToolsMapJson,
                                   mySettingConfig::myRegexMapJsonUrl, mySettingConfig::myRegexMapJson,
                                   defaultDownloadOptions()};
    return settings;
}

}  // namespace catalogue

// Takes fresh default options, so changes made through updateSettings() don't reach it.
bool download_tools_map(double current_version, const std::string& from_url, const std::string& to_filename) {
    return catalogue::downloadCatalogue("ToolsMap_Version", current_version, from_url, to_filename,
                                        catalogue::defaultDownloadOptions())
        .replaced();
}

bool download_regex_map(double current_version, const std::string& from_url, const std::string& to_filename) {
    return catalogue::downloadCatalogue("RegexMap_Version", current_version, from_url, to_filename,
                                        catalogue::defaultDownloadOptions())
        .replaced();
}
