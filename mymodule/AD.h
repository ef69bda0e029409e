// The link opener: hands one web address to the desktop's browser. Every
// command that opens a page of the maker's site goes through it.
#pragma once

#include <string>

class AD {
public:
    // The address starts as the maker's site.
    AD();
    void setAdLink(const std::string& mlink);
    // Opens mylink in the browser; whether one could be started is not reported.
    void popAdwithLink();

    std::string mylink;
};
