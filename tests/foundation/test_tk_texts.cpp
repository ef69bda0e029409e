// Texts between the program and Tk: characters beyond U+FFFF (which Tcl 8.6
// holds as surrogate pairs) and NUL arrive as plain UTF-8 on either side;
// shortened display copies cut whole characters; an X error is logged and the
// program goes on.
#include <gtest/gtest.h>

#include "common/guitest.h"
#include "common/testutil.h"
#include "myutil/displaytext.h"
#include "myutil/tk.h"

namespace {

tk::Interp& tcl() { return tk::Interp::get(); }

using testutil::typedText;

const std::string kWide[] = {
    "😀",
    "𠮷野家.csv",
    "a😀b𠮷c",
    "列名\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9",  // a joined emoji
    std::string("nul\0inside", 10),
    "plain ascii",
};

TEST(TkTexts, WideCharactersAndNulComeBackAsUtf8) {
    ASSERT_TRUE(testutil::ensureTk());
    for (const auto& text : kWide) {
        SCOPED_TRACE(text);
        // typed into an entry, read back
        const std::string e = tcl().newPath(".", "entry");
        tcl().call({"entry", e});
        tcl().call({e, "insert", 0, typedText(text)});
        EXPECT_EQ(tcl().call({e, "get"}), text);
        // handed to Tcl and back through a string operation of Tcl's own
        EXPECT_EQ(tcl().call({"string", "range", text, 0, "end"}), text);
        EXPECT_EQ(tcl().call({"string", "equal", text, typedText(text)}), "1");
        // as items of a list, and in a variable
        const std::vector<std::string> items{text, "x", text};
        const auto back = tcl().callObj({"lrange", items, 0, "end"}).list();
        ASSERT_EQ(back.size(), 3u);
        EXPECT_EQ(back[2].str(), text);
        tcl().call({"set", "::zerav_texttest", typedText(text)});
        EXPECT_EQ(tcl().getVar("::zerav_texttest"), text);
        // a callback's arguments and its answer
        std::string got;
        const std::string cb = tcl().createCommand([&](const tk::Args& a) -> std::string {
            got = a.at(0).str();
            return got + "!";
        });
        EXPECT_EQ(tcl().call({"string", "equal", tcl().callObj({cb, typedText(text)}), typedText(text + "!")}), "1");
        EXPECT_EQ(got, text);
        tcl().deleteCommand(cb);
        // a Tcl error's message (a C text: up to a NUL)
        try {
            tcl().call({"error", typedText(text)});
            ADD_FAILURE() << "no error";
        } catch (const tk::Error& err) {
            EXPECT_EQ(std::string(err.what()), text.substr(0, text.find('\0')));
        }
        tcl().call({"destroy", e});
    }
    tcl().call({"unset", "::zerav_texttest"});
}

TEST(TkTexts, ShortenedCopiesCutWholeCharacters) {
    const std::string ell = "…";
    struct Case {
        std::string text;
        size_t max;
        std::string expected;
    } cases[] = {
        {"", 3, ""},
        {"abc", 3, "abc"},
        {"abcd", 3, "ab" + ell},
        {"😀😀😀", 3, "😀😀😀"},
        {"😀😀😀😀", 3, "😀😀" + ell},
        {"a𠮷野家", 3, "a𠮷" + ell},
        {"名称名称", 1, ell},
        {"名", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(displaytext::shorten(c.text, c.max), c.expected) << c.text << " / " << c.max;
    }
    // a long text: the default bound, whole characters, valid UTF-8 for the interpreter
    std::string longText;
    for (int i = 0; i < 30000; ++i) longText += i % 3 == 0 ? "😀" : (i % 3 == 1 ? "列" : "x");
    const std::string s = displaytext::shorten(longText);
    EXPECT_EQ(displaytext::characters(s), displaytext::kLineChars);
    EXPECT_EQ(s.substr(s.size() - ell.size()), ell);
    EXPECT_EQ(longText.compare(0, s.size() - ell.size(), s, 0, s.size() - ell.size()), 0);
    EXPECT_EQ(py::len(py::str(s)), displaytext::kLineChars);
}

TEST(TkTexts, AnXErrorIsLoggedAndTheProgramGoesOn) {
    ASSERT_TRUE(testutil::ensureTk());
    // Labels wider than X draws (about 40,000 and 55,000 pixels): the server
    // refuses their pixmaps.
    const std::string l = tcl().newPath(".", "toowide");
    testutil::CaptureFd err(2);
    tcl().call({"toplevel", l});
    for (int n : {3000, 4000}) {
        const std::string label = l + ".l" + std::to_string(n);
        tcl().call({"label", label, "-text", std::string(static_cast<size_t>(n), 'W')});
        tcl().call({"pack", label});
    }
    for (int i = 0; i < 5; ++i) {
        tcl().update();
        tcl().call({"update", "idletasks"});
    }
    tcl().call({"destroy", l});
    tcl().update();
    const std::string text = err.text();
    EXPECT_NE(text.find("X error"), std::string::npos) << text;
    // still working
    EXPECT_EQ(tcl().call({"winfo", "exists", "."}), "1");
}

}  // namespace
