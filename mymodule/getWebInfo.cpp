/*
 * Downloads a page within fixed limits, parses it with libxml2's forgiving HTML parser and copies
 * matching elements out of the tree as plain strings. A fetch hands its body to the parsing
 * method, which also works alone on bytes already at hand; the document it returns is then passed
 * to the element search. The limits are one process-wide object read at the start of each fetch.
 * The address check at the end uses libcurl's URL parser and touches none of this state.
 */
#include "mymodule/getWebInfo.h"

#include <curl/curl.h>
#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <limits>
#include <stdexcept>

#include "mycore/mySetting.h"
#include "myutil/httpget.h"

namespace {

// libxml2 strings are UTF-8 bytes and may be null; null becomes an empty string, so callers cannot
// tell a missing text from an empty one.
std::string xmlText(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

// The markup of one node, as the HTML serialiser writes it.
std::string markup(xmlDocPtr doc, xmlNodePtr node) {
    // The buffer is owned here and freed on both returns, so its content has to be copied into a
    // std::string before the function ends.
    std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> buf(xmlBufferCreate(), xmlBufferFree);
    if (!buf) return {};
    htmlNodeDump(buf.get(), doc, node);
    return xmlText(xmlBufferContent(buf.get()));
}

std::string attributeValue(xmlNodePtr node, xmlAttrPtr a) {
    // The last argument asks for entity references to be replaced by their text. The result is a
    // fresh allocation that must go back through xmlFree; an attribute without a value, as in
    // <input disabled>, has no child nodes and yields an empty string.
    xmlChar* v = xmlNodeListGetString(node->doc, a->children, 1);
    std::string out = xmlText(v);
    xmlFree(v);
    return out;
}

std::string trimmed(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n\f");
    if (b == std::string::npos) return {};
    // The early return above guarantees a non-blank character, so this search cannot fail. For two
    // blanks, "ab" and one blank, b is 2 and e is 3, which gives a length of 2.
    auto e = s.find_last_not_of(" \t\r\n\f");
    return s.substr(b, e - b + 1);
}

// Siblings are handled by the loop and children by recursion, one blank of indent per level. A <p>
// holding "Hi" at depth 2 gives the open tag after two blanks, "Hi" after three and the close tag
// after two again. A null node adds nothing, which is how childless elements end.
void prettyNode(xmlNodePtr node, int depth, std::string& out) {
    const std::string indent(static_cast<size_t>(depth), ' ');
    for (xmlNodePtr n = node; n; n = n->next) {
        switch (n->type) {
            case XML_ELEMENT_NODE: {
                std::string open = "<" + xmlText(n->name);
                for (xmlAttrPtr a = n->properties; a; a = a->next)
                    open += " " + xmlText(a->name) + "=\"" + attributeValue(n, a) + "\"";
                out += indent + open + ">\n";
                prettyNode(n->children, depth + 1, out);
                out += indent + "</" + xmlText(n->name) + ">\n";
                break;
            }
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE: {
                std::string t = trimmed(xmlText(n->content));
                // Blank text between tags would otherwise produce empty lines.
                if (!t.empty()) out += indent + t + "\n";
                break;
            }
            case XML_COMMENT_NODE: out += indent + "<!--" + xmlText(n->content) + "-->\n"; break;
            case XML_DTD_NODE: out += indent + "<!DOCTYPE " + xmlText(n->name) + ">\n"; break;
            default: break;
        }
    }
}

// Every wanted pair must be present, so an empty map accepts any element with the right tag. Names
// are compared case-sensitively and the HTML parser stores them in lower case, so "A" as the item
// finds nothing.
bool matches(xmlNodePtr n, const std::string& item, const std::map<std::string, std::string>& wanted) {
    if (n->type != XML_ELEMENT_NODE || xmlText(n->name) != item) return false;
    for (const auto& [name, value] : wanted) {
        bool found = false;
        for (xmlAttrPtr a = n->properties; a; a = a->next)
            if (xmlText(a->name) == name && attributeValue(n, a) == value) {
                found = true;
                break;
            }
        if (!found) return false;
    }
    return true;
}

// Document order without recursion: a page of nested tags cannot exhaust the stack.
template <class F>
void walk(xmlNodePtr root, F&& visit) {
    xmlNodePtr n = root;
    while (n) {
        visit(n);
        // The child of an entity reference is the entity's declaration, whose parent chain does
        // not lead back to this node, so going down there would lose the way.
        if (n->children && n->type != XML_ENTITY_REF_NODE) {
            n = n->children;
            continue;
        }
        while (n && !n->next && n != root) n = n->parent;
        // The climb stops at the first ancestor with a next sibling, or at the root. Stopping at
        // the root keeps the walk inside its subtree; the root's own siblings are left to the
        // caller.
        if (!n || n == root) break;
        n = n->next;
    }
}

}  // namespace

std::string HtmlDocument::prettify() const {
    std::string out;
    // The first top-level node brings its siblings along, so a doctype and top-level comments are
    // printed too. An empty handle gives an empty string.
    if (doc_) prettyNode(doc_->children, 0, out);
    return out;
}

std::optional<std::string> HtmlElement::attr(const std::string& name) const {
    // The comparison is exact, and the first of several equal names wins.
    for (const auto& [k, v] : attributes)
        if (k == name) return v;
    return std::nullopt;
}

WebLimits& getWebInfo::limits() {
    // Created at the first call and handed out by reference, so a change made through it applies
    // to later fetches of every reader.
    static WebLimits l;
    return l;
}

std::string getWebInfo::defaultUrl() { return mySettingConfig::mysite; }

getWebInfo::getWebInfo(std::string url_) : url(std::move(url_)) {
    firefox_headers = {{"User-Agent",
                        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                        "Chrome/83.0.4103.106 Safari/537.36"}};
}

HtmlDocument getWebInfo::getHtmlBeautifulSoupData() const {
    httpget::Options o;
    o.protocols = "http,https";
    o.connect_timeout_ms = limits().connect_timeout_ms;
    o.total_timeout_ms = limits().total_timeout_ms;
    o.max_bytes = limits().max_bytes;
    for (const auto& [name, value] : firefox_headers) {
        // The user agent has its own request option; other entries go out as ordinary headers. The
        // key must be spelled exactly this way to be recognised.
        if (name == "User-Agent")
            o.user_agent = value;
        else
            o.headers.emplace_back(name, value);
    }
    httpget::Result r = httpget::fetch(url, o);
    // A transfer that failed has no usable status, so this test comes before the status test.
    // Statuses below 400 go on to the parser.
    if (!r.ok()) throw std::runtime_error("cannot read " + url + ": " + r.error);
    if (r.status >= 400) throw std::runtime_error("cannot read " + url + ": HTTP status " + std::to_string(r.status));
    HtmlDocument doc = getBeautifulSoupData(r.body);
    // Printed only after parsing succeeded, so a failed read writes nothing to standard output.
    std::cout << doc.prettify() << std::flush;
    return doc;
}

HtmlDocument getWebInfo::getBeautifulSoupData(const std::string& data) const {
    // The parser takes the length as an int; a larger size would be altered by the cast below.
    if (data.size() > static_cast<size_t>(std::numeric_limits<int>::max())) throw std::runtime_error("the page is too large to parse");
    // Recovery mode builds a tree from malformed markup, the next two flags silence the parser's
    // messages, and the last forbids it network access. The null encoding leaves detection to the
    // parser, and url only serves as the document's base address.
    xmlDocPtr d = htmlReadMemory(data.data(), static_cast<int>(data.size()), url.c_str(), nullptr,
                                 HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    if (!d) throw std::runtime_error("the page " + url + " cannot be parsed as HTML");
    HtmlDocument doc;
    // xmlFreeDoc runs when the last copy of the handle goes, so raw node pointers are valid only
    // while some copy lives.
    doc.doc_ = std::shared_ptr<_xmlDoc>(d, xmlFreeDoc);
    return doc;
}

std::vector<HtmlElement> getWebInfo::getSpecialLink(const HtmlDocument& BSdata, const std::string& item,
                                                    const std::map<std::string, std::string>& itemstring) const {
    std::vector<HtmlElement> found;
    if (!BSdata) return found;
    xmlDocPtr doc = BSdata.doc_.get();
    // A document can have several top-level nodes, and walk does not leave the one it is given.
    for (xmlNodePtr top = doc->children; top; top = top->next) {
        walk(top, [&](xmlNodePtr n) {
            if (!matches(n, item, itemstring)) return;
            // Everything is copied into strings, so the results stay usable after the document is
            // released.
            HtmlElement e;
            e.tag = xmlText(n->name);
            for (xmlAttrPtr a = n->properties; a; a = a->next) e.attributes.emplace_back(xmlText(a->name), attributeValue(n, a));
            for (xmlNodePtr c = n->children; c; c = c->next) e.children.push_back(markup(doc, c));
            std::string line = "查找到内容： [";
            // Children "a" and "<b>x</b>" print as [a, <b>x</b>]; an element without children
            // prints empty brackets.
            for (size_t i = 0; i < e.children.size(); ++i) line += (i ? ", " : "") + e.children[i];
            std::cout << line << "]" << std::endl;
            found.push_back(std::move(e));
        });
    }
    return found;
}

bool isWebAddress(const std::string& text) {
    std::unique_ptr<CURLU, void (*)(CURLU*)> u(curl_url(), curl_url_cleanup);
    if (!u) return false;
    // Only an absolute address parses: no default scheme is guessed.
    if (curl_url_set(u.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return false;
    char* scheme = nullptr;
    char* host = nullptr;
    bool ok = curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
              curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && host && host[0];
    // The scheme is copied before its buffer is released. Either pointer is still null when its
    // look-up failed or was not reached.
    std::string s = scheme ? scheme : "";
    curl_free(scheme);
    curl_free(host);
    // Taking the character as unsigned keeps tolower defined for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return ok && (s == "http" || s == "https");
}
