// The message the catalogue update shows for the outcomes of its two downloads.
#pragma once

#include <string>

#include "myutil/download_file.h"
#include "myutil/textlookup.h"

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
