// Operations chained on a sorted, joined or filtered-then-sorted frame: the
// sorted and joined frames are read a page at a time and written whole only
// when an operation needs them, so every later operation on them must give
// what it gives on a plain frame holding the same rows.
#include <functional>

#include "vengine_fixture.h"

namespace {

// Ties on both sort columns (乙/1.5, 甲/0.5), missing values, a repeated id.
constexpr const char* kChainFrame =
    "pd.DataFrame({'id': [3, 1, 2, 1, 5, 7, 4, 6],"
    " 'key': ['乙', '甲', '乙', '甲', '丙', '乙', '甲', '丙'],"
    " 'val': [1.5, None, 2.5, 0.5, 4.0, 1.5, 0.5, None]})";
// Id 2 stands twice and 9 has no partner on the left. Against the eight rows of the chain frame, a
// left join therefore gives nine rows, a right join five and an outer join ten.
constexpr const char* kChainRight = "pd.DataFrame({'id': [1, 2, 2, 9], 'w': ['x', 'y', 'z', 'q']})";

// Builds a new dict on each call, so nothing an operation might store in its parameters reaches
// the next one.
py::dict chainParams(std::initializer_list<std::pair<const char*, py::object>> items) {
    py::dict p;
    for (const auto& [k, v] : items) p[k] = v;
    return p;
}

// columns and rows (labels left out) as the interpreter prints them
std::string chainRows(const py::object& f) {
    py::object pdf = py::hasattr(f, "to_pandas_df") ? f.attr("to_pandas_df")() : f;
    pdf = pdf.attr("reset_index")(py::arg("drop") = true);
    // Missing values are replaced by a dash, so None on one side and nan on the other do not read
    // as a difference.
    return pyhost::repr(pdf.attr("to_dict")("split").attr("__getitem__")("columns")) + " " +
           pyhost::repr(pdf.attr("fillna")("-").attr("values").attr("tolist")());
}

}  // namespace

class VaexChained : public VaexTest {
protected:
    // What the operation under test left: a frame (by name) or a printed text.
    struct Outcome {
        // The result kind is compared apart from the text, so a failure on one side only is seen
        // even when no rows were printed.
        std::string kind;
        std::string text;
    };
    using Step = std::function<Outcome(const std::string& name)>;

    // Looks up the frame an operation left: under the new name if the result carries one, else
    // under the name it was given, as for a sort in place.
    Outcome frameAfter(const PyResult& r, const std::string& name) {
        std::string shown = pyresult::has(r, pyresult::kNewname) ? pyresult::text(r, pyresult::kNewname) : name;
        // A failure leaves no frame to read. The text stays empty, so two runs that both fail
        // agree whatever their messages say.
        if (kind(r) == "Exception") return {kind(r), ""};
        return {kind(r), chainRows(frame(shown))};
    }
};

// Each first step (sort, join, select then sort) leaves a frame that is read
// through its order or its pairs; each second step runs on it and on a plain
// frame made from pandas' own answer to the first step. Both must agree.
TEST_F(VaexChained, LaterOperationsSeeTheSameRowsAsOnAPlainFrame) {
    // One way to make a frame in the engine, paired with a pandas expression for the rows it must
    // hold.
    struct First {
        const char* what;
        std::function<std::string()> make;  // answers the name of the frame made
        const char* expected;               // pandas' answer, in terms of fx and u
    };
    // These pandas copies serve the expected expressions. The engine's frames are built separately
    // from the same two texts, so operations on them do not work on fx or u.
    scope_["fx"] = py(kChainFrame);
    scope_["u"] = py(kChainRight);
    const std::vector<First> firsts = {
        {"sorted by two columns with ties and missing values",
         [&] {
             // Ties must keep their earlier order and missing values go last within a key: the ids
             // come out as 5, 6, 3, 7, 2, 1, 4, 1, where 3 and 7 tie on both columns.
             eng().SortbyValue("t", chainParams({{"v", py("['key', 'val']")}, {"ascending", py::bool_(true)}}));
             return std::string("t");
         },
         "fx.sort_values(['key', 'val'], kind='mergesort', na_position='last')"},
        {"sorted descending",
         [&] {
             // Missing values stay last although the order is descending, so the ids read 5, 2, 7,
             // 3, 4, 1, 6, 1.
             eng().SortbyValue("t", chainParams({{"v", py("['val', 'id']")}, {"ascending", py::bool_(false)}}));
             return std::string("t");
         },
         "fx.sort_values(['val', 'id'], ascending=False, kind='mergesort', na_position='last')"},
        {"left join keeping the left order, a key matched twice",
         [&] {
             // The join is registered under a name of its own, built from the left frame's name
             // and the kind of join. The row with id 2 appears twice in a row, once with y and
             // once with z.
             eng().MergeDFs({"t", "u"}, chainParams({{"keys", py("['id', 'id']")}, {"how", py::str("left")}}));
             return std::string("t(Merge:left)");
         },
         "fx.merge(u, how='left', on='id')"},
        {"outer join",
         [&] {
             // The expected rows are put together from a left join and the right rows without a
             // match, because pandas' own outer merge orders its result by key. Id 9 must come
             // last here.
             eng().MergeDFs({"t", "u"}, chainParams({{"keys", py("['id', 'id']")}, {"how", py::str("outer")}}));
             return std::string("t(Merge:outer)");
         },
         "pd.concat([fx.merge(u, how='left', on='id'), u[~u['id'].isin(fx['id'])]], ignore_index=True)"},
        {"right join: the right frame's order",
         [&] {
             // The ids follow the right frame: 1, 1, 2, 2, 9. Both left rows with id 1 match its
             // first row and keep their left order.
             eng().MergeDFs({"t", "u"}, chainParams({{"keys", py("['id', 'id']")}, {"how", py::str("right")}}));
             return std::string("t(Merge:right)");
         },
         "fx.merge(u, how='right', on='id')"},
        {"a filtered frame joined",
         [&] {
             // The selection leaves six rows under t(Select), and the join adds its own suffix to
             // that name. Id 2 matches twice, so seven rows are expected.
             eng().Select("t", chainParams({{"c_str", py::str("df['id'] >= 2")}, {"key_replace", py::str("df")}}));
             eng().MergeDFs({"t(Select)", "u"}, chainParams({{"keys", py("['id', 'id']")}, {"how", py::str("left")}}));
             return std::string("t(Select)(Merge:left)");
         },
         "fx[fx['id'] >= 2].merge(u, how='left', on='id')"},
        {"sorted by a computed column",
         [&] {
             // The column has to exist before the sort can name it. Both steps work on t itself,
             // so the name does not change.
             eng().NewColumn("t", chainParams({{"c_str", py::str("df['k2'] = df['key'] + '号'")}, {"key_replace", py::str("df")}}));
             eng().SortbyValue("t", chainParams({{"v", py("['k2', 'id']")}, {"ascending", py::bool_(true)}}));
             return std::string("t");
         },
         "fx.assign(k2=fx['key'] + '号').sort_values(['k2', 'id'], kind='mergesort')"},
        {"a filtered frame sorted",
         [&] {
             eng().Select("t", chainParams({{"c_str", py::str("df['id'] >= 2")}, {"key_replace", py::str("df")}}));
             eng().SortbyValue("t(Select)", chainParams({{"v", py("['key', 'id']")}, {"ascending", py::bool_(true)}}));
             return std::string("t(Select)");
         },
         "fx[fx['id'] >= 2].sort_values(['key', 'id'], kind='mergesort')"},
        {"a sorted frame sorted again",
         [&] {
             // The second sort must be stable over the first. Within one key the rows keep their
             // order by val, which gives 5, 6, 3, 7, 2, 1, 4, 1, the same as sorting by both
             // columns at once.
             eng().SortbyValue("t", chainParams({{"v", py("['val']")}, {"ascending", py::bool_(true)}}));
             eng().SortbyValue("t", chainParams({{"v", py("['key']")}, {"ascending", py::bool_(true)}}));
             return std::string("t");
         },
         "fx.sort_values(['val'], kind='mergesort').sort_values(['key'], kind='mergesort')"},
        {"a sorted frame filtered",
         [&] {
             // The filter must keep the sorted order and not fall back to the order in which the
             // rows were loaded.
             eng().SortbyValue("t", chainParams({{"v", py("['key', 'val']")}, {"ascending", py::bool_(false)}}));
             eng().Select("t", chainParams({{"c_str", py::str("df['id'] >= 2")}, {"key_replace", py::str("df")}}));
             return std::string("t(Select)");
         },
         "(lambda s: s[s['id'] >= 2])(fx.sort_values(['key', 'val'], ascending=False, kind='mergesort', "
         "na_position='last'))"},
        {"a sorted frame filtered on a list of texts, sorted again and filtered again",
         [&] {
             // Four steps stacked on one another. The first sort and filter leave ids 2, 3, 7, 1,
             // 4, 1; the sort by key keeps that order, as 乙 comes before 甲; dropping id 2 leaves
             // 3, 7, 1, 4, 1.
             eng().SortbyValue("t", chainParams({{"v", py("['val']")}, {"ascending", py::bool_(false)}}));
             eng().Select("t", chainParams({{"c_str", py::str("df['key'].isin(['甲', '乙'])")}, {"key_replace", py::str("df")}}));
             eng().SortbyValue("t(Select)", chainParams({{"v", py("['key']")}, {"ascending", py::bool_(true)}}));
             eng().Select("t(Select)", chainParams({{"c_str", py::str("df['id'] != 2")}, {"key_replace", py::str("df")}}));
             return std::string("t(Select)(Select)");
         },
         "(lambda s: s[s['id'] != 2])((lambda s: s[s['key'].isin(['甲', '乙'])])(fx.sort_values(['val'], "
         "ascending=False, kind='mergesort', na_position='last')).sort_values(['key'], kind='mergesort'))"},
        {"a computed column of a sorted frame, sorted on it and filtered on it",
         [&] {
             // The new column is computed on a frame already read through an order, so its values
             // must land on the right rows. With m as the remainder by 3, the rows left are ids 2,
             // 5, 1, 1, 4, 7.
             eng().SortbyValue("t", chainParams({{"v", py("['id']")}, {"ascending", py::bool_(true)}}));
             eng().NewColumn("t", chainParams({{"c_str", py::str("df['m'] = df['id'] % 3")}, {"key_replace", py::str("df")}}));
             eng().SortbyValue("t", chainParams({{"v", py("['m', 'key']")}, {"ascending", py::bool_(false)}}));
             eng().Select("t", chainParams({{"c_str", py::str("df['m'] > 0")}, {"key_replace", py::str("df")}}));
             return std::string("t(Select)");
         },
         "(lambda s: s[s['m'] > 0])(fx.sort_values(['id'], kind='mergesort').assign(m=lambda d: d['id'] % 3)"
         ".sort_values(['m', 'key'], ascending=False, kind='mergesort'))"},
    };

    // Shows three rows from row 2 and stays there, since go is 0. A page that starts past the
    // first row shows whether the offset is counted in the frame's order.
    auto page = [&](const std::string& n) {
        PyResult r = eng().PandasPageShow(n, chainParams({{"begin_row", py::int_(2)}, {"show_rows", py::int_(3)}, {"go", py::int_(0)}}));
        return Outcome{kind(r), chainRows(pyresult::get(r, pyresult::kInfo))};
    };
    // Each second step takes only a name, so the same code can run on the chained frame and on the
    // plain one registered under that name.
    const std::vector<std::pair<const char*, Step>> seconds = {
        {"a page", page},
        {"the next page",
         [&](const std::string& n) {
             // The first call sets the position and the page size. The second gives neither and
             // relies on the engine remembering them, so it must show rows 3 to 5.
             eng().PandasPageShow(n, chainParams({{"begin_row", py::int_(0)}, {"show_rows", py::int_(3)}, {"go", py::int_(0)}}));
             PyResult r = eng().PandasPageShow(n, chainParams({{"go", py::int_(1)}}));
             return Outcome{kind(r), chainRows(pyresult::get(r, pyresult::kInfo))};
         }},
        {"sort again",
         [&](const std::string& n) {
             return frameAfter(eng().SortbyValue(n, chainParams({{"v", py("['id', 'key']")}, {"ascending", py::bool_(false)}})), n);
         }},
        {"save as CSV",
         [&](const std::string& n) {
             // No index column is written, so the file read back has just the frame's own columns.
             py::dict p = chainParams({{"file_type", py::str("csv")}, {"header", py::int_(1)}, {"encoding", py::str("utf-8")},
                                  {"index", py::bool_(false)}, {"segment", py::str(",")}, {"lineterminator", py::str("\n")}});
             const std::string out = path(n + ".csv");
             PyResult r = eng().SaveDataFiles(n, out, p);
             if (kind(r) != "OK") return Outcome{kind(r), status(r)};
             // The path goes into the scope so that the expression below can name it. Both runs
             // use the same path, but the rows are turned into text before the other run writes
             // there.
             scope_["saved"] = out;
             return Outcome{kind(r), chainRows(py("pd.read_csv(saved)"))};
         }},
        {"a typed command making a new frame",
         [&](const std::string& n) {
             // The command is an expression whose value is a frame. The original stays registered,
             // and the rows compared are those under the new name in the result.
             return frameAfter(eng().runCommand(n, chainParams({{"c_str", py::str("df[df['id'] > 1]")}, {"key_replace", py::str("df")},
                                                           {"run_type", py::str("auto")}})),
                               n);
         }},
        {"a new column, then a page",
         [&](const std::string& n) {
             // The result of adding the column is not looked at; a failure would show as a page
             // without it.
             eng().NewColumn(n, chainParams({{"c_str", py::str("df['two'] = df['id'] * 2")}, {"key_replace", py::str("df")}}));
             return page(n);
         }},
        {"a selection",
         [&](const std::string& n) {
             return frameAfter(eng().Select(n, chainParams({{"c_str", py::str("df['id'] >= 2")}, {"key_replace", py::str("df")}})), n);
         }},
        {"group-by",
         [&](const std::string& n) {
             return frameAfter(eng().GroupbyKeys(n, chainParams({{"v", py("['key', 'id']")}, {"gtype", py::str("sum()")}})), n);
         }},
        {"group-by taking each group's first value",
         [&](const std::string& n) {
             // The first value of a group depends on the order of the rows, so this step fails if
             // the grouping reads them in an order other than the one shown.
             return frameAfter(eng().GroupbyKeys(n, chainParams({{"v", py("['key', 'val']")}, {"gtype", py::str("first()")}})), n);
         }},
        {"a selection, then group-by and a description",
         [&](const std::string& n) {
             // Three operations in a row, the last two on the new selection. The description is
             // added to the group-by text, so one comparison covers both.
             PyResult s = eng().Select(n, chainParams({{"c_str", py::str("df['id'] >= 2")}, {"key_replace", py::str("df")}}));
             if (kind(s) != "OK") return Outcome{kind(s), status(s)};
             const std::string picked = pyresult::text(s, pyresult::kNewname);
             Outcome o = frameAfter(eng().GroupbyKeys(picked, chainParams({{"v", py("['key', 'val']")}, {"gtype", py::str("mean()")}})), picked);
             o.text += status(eng().BasicInfo(picked, py::dict()));
             return o;
         }},
        {"delete a column",
         [&](const std::string& n) { return frameAfter(eng().DelColumns(n, chainParams({{"v", py("['id']")}})), n); }},
        {"swap and rename, then a page",
         [&](const std::string& n) {
             // Swapping comes before renaming because it names the column id, which no longer
             // exists under that name afterwards.
             eng().SwapTwoColumns(n, chainParams({{"v", py("['id', 'key']")}}));
             eng().RenameColumns(n, chainParams({{"name_dicts", py("{'id': '编号'}")}}));
             return page(n);
         }},
        {"edit a row",
         [&](const std::string& n) {
             // Row 1 has to be the second row as shown, not the second row loaded. The new value
             // is given as text for a number column, and both frames must treat it alike.
             return frameAfter(eng().EditRow(n, chainParams({{"row_number", py::int_(1)}, {"row_value_dict", py("{'id': '9'}")}})), n);
         }},
        {"drop duplicates",
         [&](const std::string& n) {
             PyResult r = eng().Drop_Duplicates(n, chainParams({{"subset", py("['key']")}, {"keep", py::str("last")}}));
             Outcome o = frameAfter(r, n);
             // chainRows leaves the labels out, so they are added here: the rows kept must also
             // carry the same labels as on the plain frame.
             o.text += pyhost::repr(frame(pyresult::text(r, pyresult::kNewname)).attr("index").attr("tolist")());
             return o;
         }},
        {"duplicates, each choice of rows kept",
         [&](const std::string& n) {
             // Gathers six results, three choices of keep for both dropping and finding, into one
             // text. Each part is marked with its choice, so a mismatch tells which call differs.
             Outcome all{"", ""};
             for (const char* keep : {"'first'", "'last'", "False"}) {
                 for (bool drop : {true, false}) {
                     // The choices are written as Python source and evaluated, so False arrives as
                     // a bool and the other two as strings.
                     py::dict p = chainParams({{"subset", py("['key', 'val']")}, {"keep", py(keep)}});
                     PyResult r = drop ? eng().Drop_Duplicates(n, p) : eng().Find_Duplicated(n, p);
                     Outcome o = frameAfter(r, n);
                     all.kind += o.kind + " ";
                     all.text += std::string(keep) + (drop ? " drop: " : " find: ") + o.text;
                     // A failed call has no new frame whose labels could be read.
                     if (o.kind != "Exception")
                         all.text += pyhost::repr(frame(pyresult::text(r, pyresult::kNewname)).attr("index").attr("tolist")());
                     all.text += "\n";
                 }
             }
             return all;
         }},
        {"join with another frame",
         [&](const std::string& n) {
             return frameAfter(eng().MergeDFs({n, "u"}, chainParams({{"keys", py("['id', 'id']")}, {"how", py::str("inner")}})), n);
         }},
        {"basic information", [&](const std::string& n) {
             PyResult r = eng().BasicInfo(n, py::dict());
             return Outcome{kind(r), status(r)};
         }},
    };

    for (const auto& first : firsts) {
        for (const auto& [what, second] : seconds) {
            const std::string label = std::string(first.what) + " / " + what;
            // Many steps change t in place, so each pair starts from an empty registry and newly
            // built frames.
            eng().dataframe_dicts.clear();
            eng().dataframe_dicts["t"] = py(std::string("vaex.from_pandas(") + kChainFrame + ")");
            eng().dataframe_dicts["u"] = py(std::string("vaex.from_pandas(") + kChainRight + ")");
            const std::string name = first.make();
            ASSERT_TRUE(has(name)) << label;
            py::object made = frame(name);
            // Resetting the index gives the plain frame labels from 0 up in the expected order, as
            // a frame just loaded would have.
            py::object plain = py(std::string("vaex.from_pandas((") + first.expected + ").reset_index(drop=True))");
            // the frame read a page at a time holds pandas' rows
            ASSERT_EQ(chainRows(made), chainRows(plain)) << label;
            Outcome got = second(name);
            eng().dataframe_dicts.clear();
            eng().dataframe_dicts["u"] = py(std::string("vaex.from_pandas(") + kChainRight + ")");
            // Registered under the very name the chained frame had, because new names and messages
            // are built from it. With another name the texts could differ though the rows agree.
            // The other frame is put back too, since the join step needs it.
            eng().dataframe_dicts[py::str(name)] = plain;
            Outcome want = second(name);
            EXPECT_EQ(got.kind, want.kind) << label;
            EXPECT_EQ(got.text, want.text) << label;
        }
    }
}

// Work whose answer does not need a sorted or joined frame whole reads it
// through its order or its pairs: the frame's table stays unwritten (writing
// it costs a sort or join of every column of a large file).
TEST_F(VaexChained, WorkThatDoesNotNeedTheWholeFrameLeavesItUnwritten) {
    // A frame that does not unwrap to the engine's own kind counts as written, so the check fails
    // instead of passing by accident.
    auto unwritten = [&](const std::string& name) {
        DuckFrame* f = duckmodule::unwrap(frame(name));
        return f && !f->rowSet()->table->written();
    };
    auto pageOf = [&](const std::string& n) {
        return eng().PandasPageShow(n, chainParams({{"begin_row", py::int_(1)}, {"show_rows", py::int_(3)}, {"go", py::int_(0)}}));
    };
    auto select = [&](const std::string& n, const char* condition) {
        return eng().Select(n, chainParams({{"c_str", py::str(condition)}, {"key_replace", py::str("df")}}));
    };
    // A run of operations and the frames they must leave unwritten. The results are returned so
    // that each one can be checked for failure.
    struct Chain {
        const char* what;
        std::function<std::vector<PyResult>()> run;
        std::vector<std::string> frames;  // still unwritten after the chain
    };
    const std::vector<Chain> chains = {
        {"a sorted frame filtered, paged, its duplicates dropped and found, grouped and described",
         [&] {
             // The elements of a braced list are evaluated from left to right, so the calls run in
             // the order written. The later ones depend on that, as they name the frame the
             // selection makes.
             return std::vector<PyResult>{
                 eng().SortbyValue("t", chainParams({{"v", py("['val']")}, {"ascending", py::bool_(false)}})),
                 select("t", "df['id'] >= 2"),
                 pageOf("t(Select)"),
                 eng().Drop_Duplicates("t(Select)", chainParams({{"subset", py("['key']")}, {"keep", py::str("first")}})),
                 eng().Find_Duplicated("t", chainParams({{"subset", py("['key', 'val']")}, {"keep", py::bool_(false)}})),
                 eng().GroupbyKeys("t(Select)", chainParams({{"v", py("['key', 'id']")}, {"gtype", py::str("sum()")}})),
                 eng().BasicInfo("t(Select)", py::dict())};
         },
         {"t", "t(Select)"}},
        {"filtered, sorted again and filtered again, then paged",
         [&] {
             // The second sort works on the selection in place, and the second filter then adds
             // another suffix. All three frames, one built on the other, must stay unwritten.
             return std::vector<PyResult>{
                 eng().SortbyValue("t", chainParams({{"v", py("['key', 'val']")}, {"ascending", py::bool_(true)}})),
                 select("t", "df['key'].isin(['甲', '乙'])"),
                 eng().SortbyValue("t(Select)", chainParams({{"v", py("['id']")}, {"ascending", py::bool_(false)}})),
                 select("t(Select)", "df['val'] > 0.5"),
                 pageOf("t(Select)(Select)")};
         },
         {"t", "t(Select)", "t(Select)(Select)"}},
        {"a joined frame grouped, described and counted after a filter",
         [&] {
             // The join is a statement of its own because the calls below need the frame it
             // registers.
             eng().MergeDFs({"t", "u"}, chainParams({{"keys", py("['id', 'id']")}, {"how", py::str("left")}}));
             return std::vector<PyResult>{
                 eng().GroupbyKeys("t(Merge:left)", chainParams({{"v", py("['key', 'val']")}, {"gtype", py::str("mean()")}})),
                 eng().BasicInfo("t(Merge:left)", py::dict()),
                 select("t(Merge:left)", "df['w'] == 'y'")};
         },
         {"t(Merge:left)"}},
    };
    // The registry is emptied before a chain, not after it, so the last chain's frames are still
    // there for the count at the end. The join chain must stay last: its filter on y keeps one
    // row, the left row with id 2.
    for (const auto& chain : chains) {
        eng().dataframe_dicts.clear();
        eng().dataframe_dicts["t"] = py(std::string("vaex.from_pandas(") + kChainFrame + ")");
        eng().dataframe_dicts["u"] = py(std::string("vaex.from_pandas(") + kChainRight + ")");
        // Checked before the tables, since an operation that failed early would leave its frame
        // unwritten as well.
        for (const PyResult& r : chain.run()) EXPECT_NE(kind(r), "Exception") << chain.what << ": " << status(r);
        for (const auto& name : chain.frames) EXPECT_TRUE(unwritten(name)) << chain.what << ": " << name;
    }
    // the count of the filtered joined frame is right without writing it
    EXPECT_EQ(py::len(frame("t(Merge:left)(Select)")), 1u);
}
