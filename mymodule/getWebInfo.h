// The page reader: fetches one page of the maker's site and finds elements in
// it by tag name and attributes.
//
// The page comes from outside, so the request is bounded (see WebLimits):
// only http and https are spoken, redirects included, with a connection and a
// total time-out and a cap on the body. Every failure (bad address, refused
// connection, time-out, an HTTP error status, a body over the cap, a page that
// does not parse) is thrown as std::runtime_error naming the cause.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct _xmlDoc;

// A parsed HTML document (the parser works out the character encoding from
// the document itself). Cheap to copy; the tree is shared.
class HtmlDocument {
public:
    HtmlDocument() = default;
    explicit operator bool() const { return doc_ != nullptr; }
    // The document re-serialised one node per line, indented by nesting depth.
    std::string prettify() const;

private:
    friend class getWebInfo;
    std::shared_ptr<_xmlDoc> doc_;
};

// One element found in a document, copied out of the tree.
struct HtmlElement {
    std::string tag;                                            // lower case, as the parser names it
    std::vector<std::pair<std::string, std::string>> attributes;  // in document order
    std::vector<std::string> children;                          // each child node as markup
    // The value of an attribute; nothing when the element lacks it.
    std::optional<std::string> attr(const std::string& name) const;
};

// The bounds of one page request.
struct WebLimits {
    long connect_timeout_ms = 5000;
    long total_timeout_ms = 10000;
    std::size_t max_bytes = 2u << 20;
};

class getWebInfo {
public:
    // No network traffic yet. url defaults to the maker's site.
    explicit getWebInfo(std::string url = defaultUrl());

    // Fetches url with the request headers below, parses the body, writes the
    // document (prettified) to standard output and answers it. Throws on any
    // failure (see above).
    HtmlDocument getHtmlBeautifulSoupData() const;
    // Parses page bytes already at hand (no network, nothing written).
    HtmlDocument getBeautifulSoupData(const std::string& data) const;
    // Every element of the document whose tag is `item` and whose attributes
    // equal every entry of `itemstring` (exact text compare), in document
    // order; one line per match on standard output: "查找到内容： " and the
    // element's child nodes.
    std::vector<HtmlElement> getSpecialLink(const HtmlDocument& BSdata, const std::string& item,
                                            const std::map<std::string, std::string>& itemstring) const;

    std::map<std::string, std::string> firefox_headers;
    std::string url;

    // The bounds every reader uses; tests may narrow them.
    static WebLimits& limits();
    static std::string defaultUrl();
};

// True when text is an absolute web address whose scheme is http or https
// (upper or lower case) and which names a host.
bool isWebAddress(const std::string& text);
