// Fuzzy mapping: the ratio against the interpreter's difflib, the choice of
// the best candidate (against difflib and against a plain full comparison),
// and the operation's results, columns and failures.
#include <string>
#include <vector>

#include <pybind11/stl.h>

#include "mycore/similarity.h"
#include "patterns_fixture.h"

namespace {

// Sets a native text matcher beside Python's difflib, from single pairs of texts up to whole
// tables. The texts are made in the fixture's Python scope, where SetUp first runs kGenerator, and
// are carried into C++ for direct calls to similarity::ratio and similarity::bestMatches. The
// table tests go through SuperMapping instead, which finds its frame in the engine's registry. The
// scope's df is that same registered object, so the conditions evaluated afterwards see the
// columns written into it.
const std::string OK_STATUS = "超级映射成功，结果存取在列：__SimilarStr__\n";

// Texts of many kinds, made by the interpreter's random generator (fixed seed):
// small alphabets (many equal blocks: tie-breaking), long texts around the
// 200-character popular-character threshold, Chinese, characters beyond the
// basic plane, empty texts, and near-copies of earlier texts.
const char* kGenerator = R"PY(
import random
def make_texts(seed, count):
    rng = random.Random(seed)
    kinds = [
        ('ab', 0, 40), ('abc ', 150, 320), ('张王李赵刘陈杨黄', 0, 12),
        ('abcdefghijklmnopqrstuvwxyz ', 0, 30), ('xy😀𝄞', 190, 230), ('', 0, 0),
        ('aab', 195, 205), ('北京上海广州深圳市区县', 1, 20),
    ]
    out = []
    for _ in range(count):
        if out and rng.random() < 0.3:
            t = list(rng.choice(out))
            for _ in range(rng.randrange(1, 4)):
                op = rng.randrange(3)
                p = rng.randrange(len(t) + 1)
                if op == 0:
                    t.insert(p, rng.choice('abc中x'))
                elif t and op == 1:
                    del t[min(p, len(t) - 1)]
                elif t:
                    t[min(p, len(t) - 1)] = rng.choice('abz文')
            out.append(''.join(t))
        else:
            alphabet, lo, hi = rng.choice(kinds)
            n = rng.randint(lo, hi)
            out.append(''.join(rng.choice(alphabet) for _ in range(n)) if alphabet else '')
    return out

def naive_mapping(values, candidates):
    out = []
    for v in values:
        best, best_ratio = None, -1.0
        for c in candidates:
            r = difflib.SequenceMatcher(None, v, c).ratio()
            if r > best_ratio:
                best, best_ratio = c, r
        out.append((best, best_ratio))
    return out
)PY";

class Mapping : public PatternsTest {
protected:
    // The base SetUp must come first because it creates scope_ and binds difflib, which
    // naive_mapping looks up when it runs. The generator's own import also leaves the name random
    // in the scope, and the generated table later uses it to shuffle its candidates.
    void SetUp() override {
        PatternsTest::SetUp();
        pyExec(kGenerator);
    }
    // UTF-32 gives one element per code point, as a Python str does, so a character beyond the
    // basic plane counts as one here too. In UTF-16 it would count as two, which would change the
    // lengths and with them the ratios.
    std::vector<std::u32string> u32(const py::handle& texts) { return texts.cast<std::vector<std::u32string>>(); }
    PyResult map(const std::string& name, const char* col1, const char* col2) {
        py::dict p;
        p["col1"] = col1;
        p["col2"] = col2;
        return eng().SuperMapping(name, p);
    }
};

TEST_F(Mapping, RatioExamples) {
    struct R {
        std::u32string a, b;
        double want;
    };
    auto rep = [](const std::u32string& s, int n) {
        std::u32string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    // A ratio is 2 * M / T, with M the matched characters and T both lengths together: "abcd" and
    // "bcde" share "bcd", so 6 / 8 = 0.75. The order of the arguments matters. From "tide" the
    // first block found is the "t", which ends "diet" and leaves nothing after it, so 2 / 8; from
    // "diet" the "d" is found first and an "e" still follows, so 4 / 8.
    const R cases[] = {
        {U"abcd", U"bcde", 0.75},
        {U"tide", U"diet", 0.25},
        {U"diet", U"tide", 0.5},
        {U"", U"", 1.0},
        {U"", U"x", 0.0},
        {U"x", U"", 0.0},
        {U"abc", U"abc", 1.0},
        {U"中文字", U"文字", 0.8},
        // popular characters in a candidate of 200 or more
        {U"c" + rep(U"ab", 100), rep(U"ab", 100), 0.0},
        {rep(U"ab", 150) + U"x", rep(U"ab", 150), 600.0 / 601.0},
        {U"c" + rep(U"ab", 99), rep(U"ab", 99), 396.0 / 397.0},
    };
    for (const R& c : cases) {
        SCOPED_TRACE(py::cast(c.a).cast<std::string>() + " / " + py::cast(c.b).cast<std::string>());
        // The doubles are compared exactly, not within a tolerance: the mapping chooses by
        // comparing ratios, so even a difference in the last bit could break a tie and change the
        // chosen candidate.
        EXPECT_EQ(similarity::ratio(c.a, c.b), c.want);
    }
}

TEST_F(Mapping, RatioEqualsDifflibOnGeneratedPairs) {
    // want holds 1200 ratios for (a, b) followed by 1200 for (b, a), so the reversed result of
    // pair i stands at a.size() + i. Both directions are needed because the ratio is not symmetric
    // and difflib looks for popular characters in the second text only.
    pyExec("A = make_texts(11, 1200)\nB = make_texts(12, 1200)\n"
           "want = [difflib.SequenceMatcher(None, a, b).ratio() for a, b in zip(A, B)]\n"
           "want += [difflib.SequenceMatcher(None, b, a).ratio() for a, b in zip(A, B)]");
    std::vector<std::u32string> a = u32(py("A")), b = u32(py("B"));
    std::vector<double> want = py("want").cast<std::vector<double>>();
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The increment sits behind the && so that it runs for mismatches only. Every mismatch is
        // counted, but no more than five are reported in detail, the two directions sharing one
        // counter.
        if (similarity::ratio(a[i], b[i]) != want[i] && ++wrong <= 5)
            ADD_FAILURE() << "pair " << i << ": " << similarity::ratio(a[i], b[i]) << " != " << want[i];
        if (similarity::ratio(b[i], a[i]) != want[a.size() + i] && ++wrong <= 5)
            ADD_FAILURE() << "reversed pair " << i;
    }
    EXPECT_EQ(wrong, 0u);
}

TEST_F(Mapping, ChoiceEqualsAFullComparisonWhateverTheThreads) {
    pyExec("V = make_texts(21, 500)\nC = make_texts(22, 400)");
    std::vector<std::u32string> v = u32(py("V")), c = u32(py("C"));
    // Every candidate compared, the first strictly greatest kept.
    std::vector<similarity::Best> full(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        // A ratio is never below 0, so starting from -1 makes the first candidate win at once,
        // even when nothing matches. The strict comparison below then keeps the earliest of equal
        // ratios.
        similarity::Best b{0, -1.0};
        for (std::size_t j = 0; j < c.size(); ++j) {
            double r = similarity::ratio(v[i], c[j]);
            if (r > b.ratio) b = {j, r};
        }
        full[i] = b;
    }
    // The expected choices are computed once, outside this loop, so each thread count has to
    // reproduce the same indexes and the same ratios, ties included.
    for (unsigned threads : {1u, 3u, 0u}) {
        SCOPED_TRACE(threads);
        std::vector<similarity::Best> got = similarity::bestMatches(v, c, threads);
        // This has to be a fatal check, since the loop below indexes got by the positions of v and
        // would read past the end of a shorter result.
        ASSERT_EQ(got.size(), full.size());
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < v.size(); ++i)
            if (got[i].index != full[i].index || got[i].ratio != full[i].ratio) ++wrong;
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(Mapping, MappingEqualsDifflibOnAGeneratedTable) {
    // 160 rows; col2 also holds a missing value and numbers (candidates "nan", "7", "2.5").
    pyExec("vals = make_texts(31, 160)\n"
           "cands = make_texts(32, 157) + [np.nan, 7, 2.5]\n"
           "random.Random(5).shuffle(cands)\n"
           "df = pd.DataFrame({'值': vals, '候选': cands}, index=range(1000, 1160))\n"
           "want = naive_mapping(vals, pd.Series(cands).astype(str).tolist())");
    // The registry gets the very object the scope calls df, so the conditions below can look at
    // the result without fetching the frame again.
    eng().dataframe_dicts[py::str("m.csv")] = py("df");
    PyResult r = map("m.csv", "值", "候选");
    ASSERT_EQ(pyresult::kind(r), "OK") << pyresult::status(r);
    EXPECT_EQ(pyresult::status(r), OK_STATUS);
    EXPECT_EQ(pyresult::infoName(r), "m.csv");
    EXPECT_TRUE(holds("list(df.columns) == ['值', '候选', '__SimilarStr__', '__Similarity__']"));
    EXPECT_TRUE(holds("df['__Similarity__'].dtype == 'float64' and df['__SimilarStr__'].dtype == object"));
    // Rows are paired by position, which matters because the labels run from 1000 to 1159. Each
    // text and ratio is compared as one tuple with the naive result, and bad keeps the position,
    // the value and both answers for the failure message.
    py::object bad = py("[(i, v, w, (s, r)) for i, (v, w, s, r) in enumerate(zip(vals, want, "
                        "df['__SimilarStr__'], df['__Similarity__'])) if (s, r) != w]");
    EXPECT_EQ(py::len(bad), 0u) << pyhost::repr(bad);
}

TEST_F(Mapping, EdgeCases) {
    struct Case {
        const char* label;
        std::string frame;
        std::string check;  // over df
    };
    // The expected values follow from the ratio and the earliest-wins rule. 'ab' shares one
    // character with 'ax' and one with 'xb', so both score 2 / 4 and 'ax' stays; 'q' scores 0
    // everywhere and also gets 'ax'. 'x1' against '1' gives 2 / 3. 'cat' scores 4 / 6 with both
    // 'cot' and 'cap', so the earlier 'cot' is taken.
    const Case cases[] = {
        {"no rows: both columns added empty",
         "pd.DataFrame({'a': pd.Series([], dtype=object), 'b': pd.Series([], dtype=object)})",
         "list(df.columns) == ['a', 'b', '__SimilarStr__', '__Similarity__'] and len(df) == 0"},
        {"an identical candidate scores 1, the first of them wins",
         "pd.DataFrame({'a': ['abc', 'x', 'y'], 'b': ['abd', 'abc', 'abc']})",
         "df['__SimilarStr__'][0] == 'abc' and df['__Similarity__'][0] == 1.0"},
        {"equal ratios: the earlier candidate wins", "pd.DataFrame({'a': ['ab', 'q', 'r'], 'b': ['ax', 'xb', 'zz']})",
         "df['__SimilarStr__'].tolist() == ['ax', 'ax', 'ax'] and df['__Similarity__'].tolist() == [0.5, 0.0, 0.0]"},
        {"an empty text: the first candidate with 0, or the first empty candidate with 1",
         "pd.DataFrame({'a': ['', 'zz'], 'b': ['q', '']})",
         "df['__SimilarStr__'].tolist() == ['', 'q'] and df['__Similarity__'].tolist() == [1.0, 0.0]"},
        {"a missing candidate reads nan and can be chosen", "pd.DataFrame({'a': ['nan', 'x1'], 'b': pd.Series([np.nan, 1], dtype=object)})",
         "df['__SimilarStr__'].tolist() == ['nan', '1'] and df['__Similarity__'].tolist() == [1.0, 2 / 3]"},
        {"written by position whatever the labels",
         "pd.DataFrame({'a': ['cat', 'dog', 'cow'], 'b': ['dot', 'cot', 'cap']}, index=[7, 7, 3])",
         "df['__SimilarStr__'].tolist() == ['cot', 'dot', 'cot'] and list(df.index) == [7, 7, 3]"},
        {"running again overwrites the columns where they stand",
         "pd.DataFrame({'__Similarity__': [0.5], 'a': ['ab'], '__SimilarStr__': ['old'], 'b': ['ab']})",
         "list(df.columns) == ['__Similarity__', 'a', '__SimilarStr__', 'b'] and df['__SimilarStr__'][0] == 'ab'"
         " and df['__Similarity__'][0] == 1.0"},
        {"a categorical text column", "pd.DataFrame({'a': pd.Categorical(['ab', 'ab']), 'b': ['xb', 'ab']})",
         "df['__SimilarStr__'].tolist() == ['ab', 'ab']"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Registering under the same name replaces the previous case's frame and rebinds df, so a
        // case never sees columns left by the one before.
        put("m.csv", c.frame);
        PyResult r = map("m.csv", "a", "b");
        EXPECT_EQ(pyresult::kind(r), "OK") << pyresult::status(r);
        EXPECT_EQ(pyresult::status(r), OK_STATUS);
        EXPECT_TRUE(holds(c.check)) << pyhost::str(py("df"));
    }
}

TEST_F(Mapping, FailuresLeaveTheFrameAsItWas) {
    struct Case {
        const char* label;
        std::string frame;
        std::string name, col1, col2;
        std::string status;
    };
    const std::string W = "错误，信息:\n";
    // The message names the row by its label and not by its position: the missing value in the
    // first case is in the second row, labelled 20. The last two texts are only a quoted name
    // because that is how Python prints a KeyError.
    const Case cases[] = {
        {"a missing value in col1", "pd.DataFrame({'a': ['x', np.nan], 'b': ['x', 'y']}, index=[10, 20])", "m.csv",
         "a", "b", "m.csv" + W + "the value of column 'a' in the row labelled 20 is not a text: nan (float)\n"},
        {"a number in col1", "pd.DataFrame({'a': ['x', 'y', 3], 'b': ['x', 'y', 'z']})", "m.csv", "a", "b",
         "m.csv" + W + "the value of column 'a' in the row labelled 2 is not a text: 3 (int)\n"},
        {"a numeric col1", "pd.DataFrame({'a': [1.5], 'b': ['x']})", "m.csv", "a", "b",
         "m.csv" + W + "the value of column 'a' in the row labelled 0 is not a text: 1.5 (float)\n"},
        {"a column the frame does not have", "pd.DataFrame({'a': ['x'], 'b': ['y']})", "m.csv", "a", "c",
         "m.csv" + W + "'c'\n"},
        {"a frame that is not registered", "pd.DataFrame({'a': ['x'], 'b': ['y']})", "n.csv", "a", "b",
         "n.csv" + W + "'n.csv'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        put("m.csv", c.frame);
        // An earlier result column is planted before the copy is taken, so the test also notices a
        // failed run that clears or overwrites old results.
        pyExec("df['__SimilarStr__'] = 'keep'\nbefore = df.copy()");
        py::dict p;
        p["col1"] = c.col1;
        p["col2"] = c.col2;
        PyResult r = eng().SuperMapping(c.name, p);
        EXPECT_EQ(pyresult::kind(r), "Exception");
        EXPECT_EQ(pyresult::status(r), c.status);
        EXPECT_FALSE(pyresult::has(r, "info"));
        // equals treats missing values in the same place as equal. A plain == would report a
        // difference for the frame holding np.nan even if nothing had changed.
        EXPECT_TRUE(holds("df.equals(before) and list(df.columns) == list(before.columns)"));
    }
    // The second column cannot be written: the first is put back as it was.
    pyExec("class Picky(pd.DataFrame):\n"
           "    def __setitem__(self, key, value):\n"
           "        if key == '__Similarity__':\n"
           "            raise MemoryError('no room')\n"
           "        super().__setitem__(key, value)\n");
    // A __SimilarStr__ column that existed beforehand must get its 'old' values back; merely
    // dropping the column after the failure would not pass.
    for (const char* setup : {"", "df['__SimilarStr__'] = ['old', 'old']"}) {
        SCOPED_TRACE(setup);
        put("m.csv", "Picky({'a': ['x', 'y'], 'b': ['x', 'z']})");
        pyExec(setup);
        // The copy and the later comparison both go through a plain DataFrame, so the overridden
        // __setitem__ plays no part in the check itself.
        pyExec("before = pd.DataFrame(df).copy()");
        PyResult r = map("m.csv", "a", "b");
        EXPECT_EQ(pyresult::status(r), "m.csv错误，信息:\nno room\n");
        EXPECT_TRUE(holds("pd.DataFrame(df).equals(before) and list(df.columns) == list(before.columns)"));
    }
    // A missing key is the caller's error.
    py::dict p;
    p["col1"] = "a";
    // The Python error has to reach the caller as a C++ exception. The failures above are
    // different: they come back as a result of kind "Exception" with a status text.
    EXPECT_THROW(eng().SuperMapping("m.csv", p), py::error_already_set);
}

}  // namespace
