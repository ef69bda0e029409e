// The catalogue update of the main window: what it downloads, with which
// key and limits, and the message it shows for the outcomes of its two downloads.
#pragma once

#include <string>

#include "myutil/download_file.h"
#include "myutil/textlookup.h"

namespace catalogue {

// The build settings' key and limits.
DownloadOptions defaultDownloadOptions();

// What the catalogue update of the main window fetches, where it writes and
// with which key and limits. Seeded from the build settings; tests put their
// own server, key and certificates here.
struct UpdateSettings {
    std::string tools_url, tools_file;
    std::string regex_url, regex_file;
    DownloadOptions options;
};
UpdateSettings& updateSettings();

}  // namespace catalogue

// True exactly when to_filename was replaced by a newer, verified catalogue
// (with the build settings' key and limits); false in every other case,
// failures included. Never throws.
bool download_tools_map(double current_version, const std::string& from_url, const std::string& to_filename);
bool download_regex_map(double current_version, const std::string& from_url, const std::string& to_filename);

struct CatalogueUpdateMessage {
    std::string icon;  // "info" or "warning"
    std::string title;
    std::string text;
};

// At least one catalogue replaced: the success message (with a line for a
// catalogue that failed). Neither replaced and one failed: a failure message
// naming each failed catalogue and why, never "up to date". Otherwise: up to
// date.
CatalogueUpdateMessage catalogueUpdateMessage(const TextLookup& texts, const catalogue::DownloadResult& tools,
                                              const catalogue::DownloadResult& regex);
