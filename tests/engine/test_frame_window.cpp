// The data view's model: what a frame window answers of a registered or an
// unregistered frame (shape, printed lines, table slices and their labels),
// and the column chooser's view of column labels.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "mycore/FrameAccess.h"

namespace {

// Keeps the empty part after a last line break: "a\n" gives {"a", ""}, and an empty text gives
// {""}.
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    out.push_back(text.substr(start));
    return out;
}

class FrameWindowTest : public EngineTest {
protected:
    // Evaluated in the fixture's scope, so a frame must be bound to a name before expr can use it.
    std::string str(const std::string& expr) { return py("str(" + expr + ")").cast<std::string>(); }
};

// The expected lines come from the interpreter's own str() of the same frame, taken under the same
// print limits, so a cut frame must be cut at the same rows.
TEST_F(FrameWindowTest, ContentIsTheShapeAndThePrintedLines) {
    struct Case {
        const char* what;
        const char* frame;
        long long rows, columns;
        bool printed;  // otherwise an empty text
    } cases[] = {
        {"numbers", "pd.DataFrame({'a': range(7), 'b': [x * 0.5 for x in range(7)]})", 7, 2, true},
        {"cut by the print limit", "pd.DataFrame({'城市': ['北京', 'ＡＢＣ'] * 100, 7: range(200)})", 200, 2, true},
        {"no rows", "pd.DataFrame({'a': [], 'b': []})", 0, 2, false},
        {"no columns", "pd.DataFrame(index=range(5))", 5, 0, false},
        {"no frame", "None", 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bind("df", py(c.frame));
        FrameContent content = eng().frameWindow(py("df")).content();
        EXPECT_EQ(content.rows, c.rows);
        EXPECT_EQ(content.columns, c.columns);
        // The printed text ends with a line break, so its lines end with an empty one. A frame
        // lacking rows or columns, or no frame, gives two empty lines, as a lone line break would.
        const std::vector<std::string> expected = c.printed ? split(str("df") + "\n") : std::vector<std::string>{"", ""};
        EXPECT_EQ(content.lines, expected);
    }
}

TEST_F(FrameWindowTest, SliceIsThePrintedPartAndItsLabels) {
    bind("df", py("pd.DataFrame({('甲', 'x'): range(100), ('甲', 'y'): range(100), ('乙', 'z'): range(100)}, "
                  "index=['r%d' % i for i in range(100)])"));
    FrameWindow w = eng().frameWindow(py("df"));
    // Both ranges are half open: rows 40 to 42, and columns 1 to 29, of which the three-column
    // frame has only 1 and 2.
    FrameSlice s = w.slice(40, 43, 1, 30);  // columns past the frame are cut by it
    EXPECT_EQ(s.text, str("df.iloc[40:43, 1:30]") + "\n");
    EXPECT_TRUE(s.labels_read);
    EXPECT_EQ(s.column_levels, 2);
    // Only the innermost level is given: ('甲', 'y') becomes "y", while column_levels tells that
    // there are two.
    EXPECT_EQ(s.column_labels, (std::vector<std::string>{"y", "z"}));
    EXPECT_EQ(s.row_labels, (std::vector<std::string>{"r40", "r41", "r42"}));
    EXPECT_EQ(w.shape(), (std::pair<long long, long long>{100, 3}));

    FrameSlice none = FrameWindow().slice(0, 50, 0, 30);
    EXPECT_EQ(none.text, "");
    // Tells a window without a frame from a slice whose labels were read.
    EXPECT_FALSE(none.labels_read);
    EXPECT_TRUE(FrameWindow().empty());
}

TEST_F(FrameWindowTest, ARegisteredFrameIsLookedUpWhenTheWindowIsTaken) {
    put("a.csv", "pd.DataFrame({'a': [1, 2, 3]})");
    FrameWindow w = eng().frameWindow("a.csv");
    EXPECT_EQ(w.shape(), (std::pair<long long, long long>{3, 1}));
    // the window keeps the frame it was given; a new lookup sees the new one
    put("a.csv", "pd.DataFrame({'a': [1], 'b': [2]})");
    // Registering another frame under the name replaces the dict entry only; w still refers to the
    // first frame.
    EXPECT_EQ(w.shape(), (std::pair<long long, long long>{3, 1}));
    EXPECT_EQ(eng().frameWindow("a.csv").shape(), (std::pair<long long, long long>{1, 2}));
    // a change made in place shows at once: the window holds no copy
    pyExec("df2 = pd.DataFrame({'a': [1, 2]})");
    eng().dataframe_dicts[py::str("b.csv")] = py("df2");
    FrameWindow b = eng().frameWindow("b.csv");
    // Label 5 is not in the index, so pandas adds a row to the same object, and the two rows
    // become three.
    pyExec("df2.loc[5] = [9]");
    EXPECT_EQ(b.shape(), (std::pair<long long, long long>{3, 1}));
    EXPECT_TRUE(eng().frameWindow("unknown.csv").empty());
    EXPECT_EQ(eng().frameWindow("unknown.csv").content().lines, (std::vector<std::string>{"", ""}));
}

TEST_F(FrameWindowTest, PrintedTextWithLoneSurrogatesIsValidText) {
    // The doubled backslash leaves the escape to Python, which makes a lone surrogate, a character
    // that UTF-8 cannot encode.
    bind("df", py("pd.DataFrame({'a': ['x\\udc80y']})"));
    FrameContent c = eng().frameWindow(py("df")).content();
    ASSERT_GE(c.lines.size(), 2u);
    EXPECT_NE(c.lines[1].find("x\xEF\xBF\xBDy"), std::string::npos);  // U+FFFD in its place
}

TEST_F(FrameWindowTest, ColumnChoicesCompareLabelsAsTheLibraryDoes) {
    struct Case {
        const char* what;
        const char* labels;
        std::vector<std::string> texts;
        // For each label, the position of the first one equal to it. 7.0 at position 4 equals 7 at
        // 3 and so gives 3, though their texts differ.
        std::vector<long long> first;
    } cases[] = {
        {"equal values", "['a', 'b', 'a', 7, 7.0, ('x', 1), None]", {"a", "b", "a", "7", "7.0", "('x', 1)", "None"},
         {0, 1, 0, 3, 3, 5, 6}},
        {"unhashable labels stand alone", "['a', ['u'], ['u'], 'a']", {"a", "['u']", "['u']", "a"}, {0, 1, 2, 0}},
        {"a label that is no valid text shows its repr", "['ok', 'x\\udc80']", {"ok", "'x\\udc80'"}, {0, 1}},
        {"none", "[]", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Lists cannot be hashed, so the two ['u'] keep their own positions 1 and 2, while the 'a'
        // after them still finds 0.
        ColumnChoices choices = eng().columnChoices(py(c.labels));
        EXPECT_EQ(choices.texts, c.texts);
        EXPECT_EQ(choices.first, c.first);
    }
}

}  // namespace
