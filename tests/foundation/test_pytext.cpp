// The interpreter's text rules done in C++ (strip, blank, lower): the same
// answers as the interpreter's str methods, for chosen texts and for every
// code point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "myutil/utf8.h"
#include "myutil/pyhost.h"
#include "myutil/pytext.h"

namespace {

py::dict scope() {
    py::dict s;
    s["__builtins__"] = py::module_::import("builtins");
    return s;
}

// The interpreter's answer of expression over the text t.
py::object python(const std::string& expression, const std::string& t) {
    py::dict s = scope();
    s["t"] = py::str(t);
    return pyhost::run(expression, "eval", s, s);
}

std::string utf8(char32_t c) {
    std::string o;
    utf8::append(o, c);
    return o;
}

TEST(PyText, ChosenTextsAsTheInterpreter) {
    const std::vector<std::string> texts = {
        "",                              // nothing
        "CSV",                           // a type code in capitals
        "  Sales.XLSX \t\n",             // blanks around
        "\xe3\x80\x80xls\xe2\x80\x83",   // ideographic and em spaces around
        "\xc2\x85\x1c\x1f",              // white space only: NEL and the separators
        "\xe2\x80\x8b",                  // a zero-width space is no white space
        "p\xe2\x84\xaal",                // KELVIN SIGN lower-cases to an ASCII k
        "\xc4\xb0stanbul",               // I WITH DOT ABOVE: two characters
        "\xce\x9f\xce\x94\xce\x9f\xce\xa3",             // a final sigma
        "\xce\xa3",                                      // a sigma alone is no final one
        "\xce\x91\xce\xa3\xce\x91",                      // inside a word
        "\xce\x91'\xce\xa3",                             // an apostrophe is skipped
        "\xce\x91\xce\xa3'.",                            // a final sigma before punctuation
        "\xce\x91\xce\xa3'\xce\x91",                     // not final: a letter after the apostrophe
        "A\xce\xa3 B\xce\xa3",                           // two words
        "\xd0\x9f\xd0\xa0\xd0\x98\xd0\x92\xd0\x95\xd0\xa2",  // Cyrillic
        "\xef\xbc\xa1\xef\xbc\xa2",                      // full-width letters
        "\xf0\x90\x90\x80\xf0\x9e\xa4\x80",              // Deseret and Adlam capitals
        "数据 文件.CSV",                                 // Chinese with an extension
    };
    for (const auto& t : texts) {
        EXPECT_EQ(pytext::strip(t), python("t.strip()", t).cast<std::string>()) << t;
        EXPECT_EQ(pytext::isBlank(t), python("t.strip() == ''", t).cast<bool>()) << t;
        EXPECT_EQ(pytext::lower(t), python("t.lower()", t).cast<std::string>()) << t;
    }
}

TEST(PyText, EveryCodePointAsTheInterpreter) {
    py::dict s = scope();
    py::list spaces = pyhost::run("[c for c in range(0x110000) if chr(c).isspace()]", "eval", s, s);
    std::vector<bool> space(0x110000, false);
    for (auto c : spaces) space[c.cast<std::size_t>()] = true;
    // The lower case of every code point, and what the final-sigma rule makes
    // of it before and after a sigma.
    py::list lowers = pyhost::run(
        "['' if 0xD800 <= c < 0xE000 else '\\t'.join((chr(c).lower(), ('A' + chr(c) + '\\u03a3').lower(),"
        " (chr(c) + '\\u03a3').lower(), ('A\\u03a3' + chr(c)).lower())) for c in range(0x110000)]",
        "eval", s, s);
    int failures = 0;
    for (char32_t c = 0; c < 0x110000 && failures < 20; ++c) {
        if (pytext::isSpace(c) != space[c]) ++failures, ADD_FAILURE() << "isspace of " << std::hex << static_cast<unsigned>(c);
        if (c >= 0xD800 && c < 0xE000) continue;  // no UTF-8 form
        const std::string ch = utf8(c);
        const std::string mine = pytext::lower(ch) + "\t" + pytext::lower("A" + ch + "\xce\xa3") + "\t" +
                                 pytext::lower(ch + "\xce\xa3") + "\t" + pytext::lower("A\xce\xa3" + ch);
        if (mine != lowers[c].cast<std::string>()) ++failures, ADD_FAILURE() << "lower around " << std::hex << static_cast<unsigned>(c);
    }
}

TEST(PyText, BytesThatAreNoUtf8PassThrough) {
    EXPECT_EQ(pytext::lower("A\xff" "B"), "a\xff" "b");
    EXPECT_EQ(pytext::strip(" \xc3 "), "\xc3");
    EXPECT_FALSE(pytext::isBlank("\xe3\x80"));  // a cut ideographic space
}

}  // namespace
