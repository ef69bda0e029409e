// Every operation the accelerated engine inherits gives what the in-memory
// engine gives: the same kind, status, info and new name, the same frames in
// the registry, the same files.
#include <filesystem>
#include <vector>

#include "xorbits_fixture.h"

namespace {

namespace fs = std::filesystem;

// Compares two values Python-side: frames and series by content, type and
// labels (floats to 12 digits: partial sums add up in another order), anything
// else by ==. Raises AssertionError on a difference.
const char* kSame = R"PY(
def same(x, p):
    if isinstance(p, pd.DataFrame):
        assert isinstance(x, pd.DataFrame), type(x)
        try:
            pd.testing.assert_frame_equal(pd.DataFrame(x), p, rtol=1e-12)
        except AssertionError as e:
            raise AssertionError(str(e) + repr(x._mgr) + repr(p._mgr)) from None
    elif isinstance(p, pd.Series):
        assert isinstance(x, pd.Series), type(x)
        pd.testing.assert_series_equal(pd.Series(x), p, rtol=1e-12)
    else:
        assert type(x) is type(p) and x == p, (x, p)
    return True

def layer_frames(reg):
    return all(type(v).__module__ == 'zerav.xorbits_layer' for v in reg.values()
               if isinstance(v, (pd.DataFrame, pd.Series)))
)PY";

// Twelve rows: five cities over three years, four rows a year. One 人口 is missing, which makes that
// column float with a NaN. The codes a1 and b2 each occur twice, so dropping duplicates by code
// leaves ten rows.
const char* kCities =
    "城市,年份,人口,code,flag\n北京,2020,2189.5,a1,True\n上海,2020,2487.25,b2,False\n北京,2021,,c3,True\n"
    "上海,2021,2489.0,b2,True\n广州,2021,1868.0,e5,False\n深圳,2022,1766.75,f6,True\n北京,2022,2184.25,a1,False\n"
    "广州,2020,1874.0,h8,True\n深圳,2020,1763.5,i9,False\n上海,2022,2475.5,j0,True\n成都,2021,2119.25,k1,False\n"
    "成都,2022,2126.75,l2,True\n";
// 成都 is absent and 粤 stands for two cities. The left merge therefore keeps all twelve rows with
// two provinces missing, while the inner merge keeps ten.
const char* kProvinces = "城市,省\n北京,京\n上海,沪\n广州,粤\n深圳,粤\n";

// One row of the table. An empty files list means that only the result and the registry are
// compared, even when the operation writes a file.
struct Case {
    const char* label;
    std::string op;
    std::vector<std::string> names;  // C (the cities) and L (the provinces)
    std::string params;              // a Python expression; DIR stands for the engine's output folder
    std::vector<std::string> files;  // files the operation writes, compared byte for byte
};

// Runs one case on the in-memory engine and on the accelerated one and compares the outcomes. Both
// read the same input files, so their registry names agree, but each writes into its own folder, P
// or X. The comparison itself happens in Python, through the functions of kSame.
class Differential : public BothEngines {
protected:
    // The base set-up comes first, then the helpers of kSame are defined in the Python scope that
    // py() reads. The output folders must exist before a save case writes into them.
    void SetUp() override {
        BothEngines::SetUp();
        pyExec(kSame);
        testutil::writeFile(dir_.file("cities.csv"), kCities);
        testutil::writeFile(dir_.file("provinces.csv"), kProvinces);
        fs::create_directories(dir_.path() / "P");
        fs::create_directories(dir_.path() / "X");
    }

    // The path is also the name under which the opened frame is registered, so the same string
    // opens the file and later addresses the frame.
    std::string C() { return dir_.file("cities.csv"); }
    std::string L() { return dir_.file("provinces.csv"); }

    // Turns the operation's name into a call on the given engine. Operations on several frames and
    // the saves need other arguments and are called by hand; those in kOps share one signature and
    // go through a member pointer. A new operation needs an entry here before the table can name
    // it.
    PyResult call(PyCore& e, const Case& c, const py::dict& p) {
        std::vector<std::string> names;
        // Only "C" and "L" are translated into paths; another name passes through as it stands.
        for (const auto& n : c.names) names.push_back(n == "C" ? C() : n == "L" ? L() : n);
        const std::string first = names.empty() ? std::string() : names.front();
        if (c.op == "ConcatDFs") return e.ConcatDFs(names, p);
        if (c.op == "MergeDFs") return e.MergeDFs(names, p);
        // The target path goes in twice, as an argument of its own and inside the dict.
        if (c.op == "SaveDataFiles")
            return e.SaveDataFiles(first, py::str(p["to_filename"]).cast<std::string>(), p);
        if (c.op == "cutSavetoCsvorExcel")
            return e.cutSavetoCsvorExcel(first, py::str(p["to_filename"]).cast<std::string>(), p);
        if (c.op == "SuperFilter") return e.SuperFilter(first, p);
        if (c.op == "SuperGet") return e.SuperGet(first, p);
        if (c.op == "SuperReplace") return e.SuperReplace(first, p);
        if (c.op == "SuperMapping") return e.SuperMapping(first, p);
        using Op = PyResult (PyCore::*)(const std::string&, const py::dict&);
        static const std::vector<std::pair<std::string, Op>> kOps = {
            {"OpenDataFiles", &PyCore::OpenDataFiles},
            {"CloseCsv", &PyCore::CloseCsv},
            {"PandasRowsSelectedOut", &PyCore::PandasRowsSelectedOut},
            {"PandasColumnsSelectedOut", &PyCore::PandasColumnsSelectedOut},
            {"PandasPageShow", &PyCore::PandasPageShow},
            {"PandasDefaultShow", &PyCore::PandasDefaultShow},
            {"PandasAllShow", &PyCore::PandasAllShow},
            {"BasicInfo", &PyCore::BasicInfo},
            {"RapidDescribe", &PyCore::RapidDescribe},
            {"SortbyValue", &PyCore::SortbyValue},
            {"SwapTwoColumns", &PyCore::SwapTwoColumns},
            {"DelColumns", &PyCore::DelColumns},
            {"RenameColumns", &PyCore::RenameColumns},
            {"NewColumn", &PyCore::NewColumn},
            {"EditRow", &PyCore::EditRow},
            {"Select", &PyCore::Select},
            {"GroupbyKeys", &PyCore::GroupbyKeys},
            {"PivotTable", &PyCore::PivotTable},
            {"Drop_Duplicates", &PyCore::Drop_Duplicates},
            {"Find_Duplicated", &PyCore::Find_Duplicated},
            {"runCommand", &PyCore::runCommand},
        };
        for (const auto& [name, fn] : kOps)
            if (name == c.op) return (e.*fn)(first, p);
        // A misspelt operation would otherwise give two empty results that agree with each other;
        // the recorded failure keeps such a case from passing.
        ADD_FAILURE() << "unknown operation " << c.op;
        return PyResult();
    }

    // Opens both files even for cases that use one, so each registry starts with the same two
    // names in the same order.
    void open(PyCore& e) {
        for (const std::string& f : {C(), L()}) {
            PyResult r = e.OpenDataFiles(f, openParams());
            ASSERT_EQ(pyresult::kind(r), "OK") << pyresult::status(r);
        }
    }

    // Runs the case on both engines (each on freshly opened files) and
    // compares everything the caller and the user see.
    void compare(const Case& c) {
        SCOPED_TRACE(c.label);
        PyResult results[2];
        PyCore* engines[2] = {&pEng(), &xEng()};
        const std::string folders[2] = {dir_.file("P"), dir_.file("X")};
        for (int i = 0; i < 2; ++i) {
            // The registry and the page position persist in the engine between cases. Both are
            // reset before the files are opened, so a case does not depend on those run earlier.
            engines[i]->dataframe_dicts.clear();
            engines[i]->row_number_current = 0;
            open(*engines[i]);
            // DIR must be bound before the parameters are evaluated, because the save expressions
            // read it. Evaluating them once per engine also gives each its own dict, so a change
            // made by one is not seen by the other.
            bind("DIR", py::str(folders[i]));
            py::dict p = py(c.params);
            results[i] = call(*engines[i], c, p);
        }
        const PyResult& P = results[0];
        const PyResult& X = results[1];
        // Rewrites the accelerated engine's folder to the other's, so that a status naming
        // .../X/out.csv compares equal to one naming .../P/out.csv. The loop ends because the
        // replacement does not contain the text searched for.
        auto normal = [&](std::string s) {
            const std::string from = folders[1], to = folders[0];
            for (std::size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
            return s;
        };
        // The kinds are compared with each other and not with "OK", so a case in which both
        // engines fail in the same way passes. The group-by over a missing column relies on this.
        EXPECT_EQ(pyresult::kind(X), pyresult::kind(P));
        EXPECT_EQ(normal(pyresult::status(X)), pyresult::status(P));
        EXPECT_EQ(pyresult::text(X, "newname"), pyresult::text(P, "newname"));
        // The info must be present in both results or in neither; its content is compared only
        // when both have it.
        EXPECT_EQ(pyresult::has(X, "info"), pyresult::has(P, "info"));
        if (pyresult::has(X, "info") && pyresult::has(P, "info")) expectSame(X["info"], P["info"], "info");
        // The registries: the same names in the same order, the same frames.
        py::list pk = py::list(pEng().dataframe_dicts.attr("keys")());
        py::list xk = py::list(xEng().dataframe_dicts.attr("keys")());
        EXPECT_EQ(pyhost::repr(xk), pyhost::repr(pk));
        // A name the accelerated registry lacks is skipped here, since the comparison of the key
        // lists has already reported it.
        for (py::handle k : pk)
            if (xEng().dataframe_dicts.contains(k))
                expectSame(xEng().dataframe_dicts[k], pEng().dataframe_dicts[k], pyhost::str(k));
        // same() accepts a plain pandas frame too, because it checks with isinstance and rewraps
        // the frame. This separate check catches an operation whose result has dropped out of the
        // layer's own class.
        EXPECT_TRUE(py("layer_frames").cast<py::function>()(xEng().dataframe_dicts).cast<bool>())
            << "a frame of the registry is not a frame of the layer";
        for (const std::string& f : c.files) {
            const fs::path pf = fs::path(folders[0]) / f, xf = fs::path(folders[1]) / f;
            // A missing file ends this case only: ASSERT returns from compare, and the table goes
            // on with the next one.
            ASSERT_TRUE(fs::exists(pf)) << f;
            ASSERT_TRUE(fs::exists(xf)) << f;
            EXPECT_EQ(testutil::readFile(xf.string()), testutil::readFile(pf.string())) << f;
        }
    }

    // Turns the Python AssertionError into a recorded failure labelled with what was compared, so
    // one case can report several differences. The order matters: x is the accelerated value, p
    // the plain one that decides which kind of comparison is made.
    void expectSame(const py::handle& x, const py::handle& p, const std::string& what) {
        try {
            py("same").cast<py::function>()(x, p);
        } catch (const py::error_already_set& e) {
            ADD_FAILURE() << what << ": " << pyhost::errorMessage(e);
        }
    }

    testutil::TempDir dir_;
};

// Stands for the frame inside the typed expressions. The same text is passed as key_replace, so
// the two must stay identical; the filter case, for example, reads PH['年份'] > 2020.
const std::string PH = "__df_replace_key__";

TEST_F(Differential, OperationTable) {
    // Only the exact text {e} is a marker, so the braces of the Python dict stay as they are. The
    // doubled backslash reaches Python as the escape \n, which makes the line terminator a real
    // newline.
    const std::string save = "{'to_filename': DIR + '/out.{e}', 'file_type': '{e}', 'header': 1, 'encoding': 'utf-8', "
                             "'index': True, 'segment': ',', 'lineterminator': '\\n'}";
    // Replaces both markers: "csv" gives the target DIR + '/out.csv' and the file type 'csv'.
    auto saveOf = [&](const std::string& ext) {
        std::string s = save;
        for (std::size_t at; (at = s.find("{e}")) != std::string::npos;) s.replace(at, 3, ext);
        return s;
    };
    // The target has no extension; it travels in to_ext and ext. %N stands without quotes and
    // becomes a Python integer, while %K is quoted, so an empty key becomes an empty string.
    const std::string cut = "{'to_filename': DIR + '/cut', 'to_ext': '%E', 'header': 1, 'encoding': 'utf-8', "
                            "'index': False, 'cut': %N, 'cut_key': '%K', 'ext': '%E'}";
    // Fills the three markers in turn, each wherever it occurs. A value must not contain its own
    // marker, or the inner loop would not end.
    auto cutOf = [&](const std::string& ext, const std::string& n, const std::string& key) {
        std::string s = cut;
        for (auto [from, to] : {std::pair<std::string, std::string>{"%E", ext}, {"%N", n}, {"%K", key}})
            for (std::size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
        return s;
    };
    // The files compared byte for byte are text formats. The other saves list none, and
    // SavedFilesReadBackAlike covers three of them by content. Where a cut writes several files
    // only some are named: with a count of 5, cut_0.txt and cut_4.txt are the first and the last.
    // The whole json cut turns the first "False" of the template, the value of index, into "True".
    const std::vector<Case> cases = {
        {"open a file already open", "OpenDataFiles", {"C"},
         "{'file_type': 'csv', 'encoding': 'utf-8', 'segment': ',', 'header': 0, 'on_bad_lines': 'error', "
         "'engine': 'c'}", {}},
        {"close", "CloseCsv", {"C"}, "{}", {}},
        {"rows by label", "PandasRowsSelectedOut", {"C"}, "{'rows': '2:5'}", {}},
        {"rows listed", "PandasRowsSelectedOut", {"C"}, "{'rows': '[7,1]'}", {}},
        {"columns", "PandasColumnsSelectedOut", {"C"}, "{'columns': ['人口', '城市']}", {}},
        {"a page forward", "PandasPageShow", {"C"}, "{'begin_row': 3, 'show_rows': 4, 'go': 1}", {}},
        {"a page back", "PandasPageShow", {"C"}, "{'begin_row': 6, 'show_rows': 4, 'go': -1}", {}},
        {"default display", "PandasDefaultShow", {"C"}, "{}", {}},
        {"all display", "PandasAllShow", {"C"}, "{}", {}},
        {"basic information", "BasicInfo", {"C"}, "{}", {}},
        {"statistics", "RapidDescribe", {"C"}, "{'columns': ['年份', '人口']}", {}},
        {"sort by two keys", "SortbyValue", {"C"}, "{'v': ['城市', '人口'], 'ascending': False}", {}},
        {"swap", "SwapTwoColumns", {"C"}, "{'v': ['城市', 'code']}", {}},
        {"delete", "DelColumns", {"C"}, "{'v': ['code', 'flag']}", {}},
        {"rename", "RenameColumns", {"C"}, "{'name_dicts': {'城市': 'city', '人口': 'pop'}}", {}},
        {"new column", "NewColumn", {"C"},
         "{'c_str': \"" + PH + "['人口2'] = " + PH + "['人口'] * 2\", 'key_replace': '" + PH + "'}", {}},
        {"row edit", "EditRow", {"C"},
         "{'row_number': 3, 'row_value_dict': {'年份': '2030', '人口': '7.5'}, 'key_replace': '" + PH + "'}", {}},
        {"filter", "Select", {"C"}, "{'c_str': \"" + PH + "['年份'] > 2020\", 'key_replace': '" + PH + "'}", {}},
        {"group-by count", "GroupbyKeys", {"C"}, "{'v': ['城市'], 'gtype': 'count()'}", {}},
        {"group-by sum, text columns joined", "GroupbyKeys", {"C"}, "{'v': ['城市'], 'gtype': 'sum()'}", {}},
        {"group-by mean over a text column fails alike", "GroupbyKeys", {"C"}, "{'v': ['城市'], 'gtype': 'mean()'}",
         {}},
        {"group-by max over two keys", "GroupbyKeys", {"C"}, "{'v': ['城市', '年份'], 'gtype': 'max()'}", {}},
        {"group-by min", "GroupbyKeys", {"C"}, "{'v': ['年份'], 'gtype': 'min()'}", {}},
        {"group-by a missing column", "GroupbyKeys", {"C"}, "{'v': ['缺'], 'gtype': 'sum()'}", {}},
        {"concatenate rows", "ConcatDFs", {"C", "L"}, "{'axis': 0}", {}},
        {"concatenate columns", "ConcatDFs", {"C", "L"}, "{'axis': 1}", {}},
        {"left merge", "MergeDFs", {"C", "L"}, "{'keys': ['城市'], 'how': 'left'}", {}},
        {"inner merge", "MergeDFs", {"C", "L"}, "{'keys': ['城市'], 'how': 'inner'}", {}},
        {"outer merge", "MergeDFs", {"L", "C"}, "{'keys': ['城市'], 'how': 'outer'}", {}},
        {"pivot without margins", "PivotTable", {"C"},
         "{'index': ['城市'], 'columns': ['年份'], 'values': ['人口'], 'aggfunc': 'sum', 'fill_value': None, "
         "'margins': False, 'dropna': True, 'margins_name': 'All'}", {}},
        {"drop duplicates", "Drop_Duplicates", {"C"}, "{'subset': ['code'], 'keep': 'first'}", {}},
        {"find duplicates", "Find_Duplicated", {"C"}, "{'subset': ['城市'], 'keep': False}", {}},
        {"pattern filter", "SuperFilter", {"C"},
         "{'result_name': 'r', 'column_name': 'code', 're_function': 'match', 'regex': '[a-c]'}", {}},
        {"pattern extract", "SuperGet", {"C"},
         "{'result_name': 'r', 'column_name': 'code', 're_function': 'findall', 'regex': '[0-9]', "
         "'separators': ','}", {}},
        {"pattern replace", "SuperReplace", {"C"},
         "{'result_name': 'code', 'column_name': 'code', 're_function': 'replace', 'regex': '[0-9]', "
         "'regex_replace': '#', 'replace_type': 'sub'}", {}},
        {"mapping", "SuperMapping", {"C"}, "{'col1': 'code', 'col2': '城市'}", {}},
        {"typed command naming pd", "runCommand", {"C"},
         "{'c_str': 'pd.concat([df, df]).groupby(\"城市\").sum(numeric_only=False)', 'key_replace': 'df', "
         "'run_type': 'auto'}", {}},
        {"typed command naming np", "runCommand", {"C"},
         "{'c_str': 'np.log(df[\"年份\"])', 'key_replace': 'df', 'run_type': 'eval'}", {}},
        {"typed statement", "runCommand", {"C"},
         "{'c_str': 'df[\"x\"] = df[\"人口\"].fillna(0) + 1', 'key_replace': 'df', 'run_type': 'exec'}", {}},
        {"save csv", "SaveDataFiles", {"C"}, saveOf("csv"), {"out.csv"}},
        {"save json", "SaveDataFiles", {"C"}, saveOf("json"), {"out.json"}},
        {"save html", "SaveDataFiles", {"C"}, saveOf("html"), {"out.html"}},
        {"save tex", "SaveDataFiles", {"C"}, saveOf("tex"), {"out.tex"}},
        {"save xml", "SaveDataFiles", {"C"}, saveOf("xml"), {}},
        {"save xlsx", "SaveDataFiles", {"C"}, saveOf("xlsx"), {}},
        {"save pickle", "SaveDataFiles", {"C"}, saveOf("pkl"), {}},
        {"save hdf5", "SaveDataFiles", {"C"}, saveOf("h5"), {}},
        {"save stata", "SaveDataFiles", {"C"}, saveOf("dta"), {}},
        {"save sqlite", "SaveDataFiles", {"C"}, saveOf("sqlite"), {}},
        {"cut save whole csv", "cutSavetoCsvorExcel", {"C"}, cutOf("csv", "1", ""), {"cut.csv"}},
        {"cut save whole json (the general save)", "cutSavetoCsvorExcel", {"C"},
         cutOf("json", "1", "").replace(cutOf("json", "1", "").find("False"), 5, "True"),
         {"cut.json"}},
        {"cut save by key", "cutSavetoCsvorExcel", {"C"}, cutOf("csv", "1", "城市"),
         {"cut_北京.csv", "cut_成都.csv"}},
        {"cut save by count, text in .txt", "cutSavetoCsvorExcel", {"C"}, cutOf("txt", "5", ""),
         {"cut_0.txt", "cut_4.txt"}},
        {"cut save by count into workbooks", "cutSavetoCsvorExcel", {"C"}, cutOf("xlsx", "2", ""), {}},
    };
    for (const Case& c : cases) compare(c);
}

// Files saved under "X" read back with plain pandas as under "P".
TEST_F(Differential, SavedFilesReadBackAlike) {
    // The files are opened once for all formats, as the loop below only saves the frame and reads
    // the result back.
    for (PyCore* e : {static_cast<PyCore*>(&pEng()), static_cast<PyCore*>(&xEng())}) {
        e->dataframe_dicts.clear();
        open(*e);
    }
    // read is a Python expression over f, the path bound just before it is evaluated.
    struct Kind {
        const char* ext;
        const char* read;
    };
    for (const Kind& k : {Kind{"pkl", "pd.read_pickle(f)"}, Kind{"xlsx", "pd.read_excel(f)"},
                          Kind{"h5", "pd.read_hdf(f)"}}) {
        SCOPED_TRACE(k.ext);
        py::object back[2];
        // Counts the engines in loop order: 0 is the in-memory one with folder P, 1 the
        // accelerated one with folder X. The checks after the loop rely on that order in back.
        int i = 0;
        for (PyCore* e : {static_cast<PyCore*>(&pEng()), static_cast<PyCore*>(&xEng())}) {
            const std::string f = dir_.file(std::string(i ? "X" : "P") + "/r." + k.ext);
            py::dict p = py("{'file_type': '" + std::string(k.ext) +
                            "', 'header': 1, 'encoding': 'utf-8', 'index': True, 'segment': ',', "
                            "'lineterminator': '\\n'}");
            PyResult r = e->SaveDataFiles(C(), f, p);
            ASSERT_EQ(pyresult::kind(r), "OK") << pyresult::status(r);
            bind("f", py::str(f));
            back[i++] = py(k.read);
        }
        // The file must give back a plain pandas frame. A pickle records the class it was made
        // from, so one that kept the layer's class would show here, whereas expectSame would
        // accept the subclass.
        EXPECT_EQ(pyhost::str(py::type::handle_of(back[1]).attr("__module__")), "pandas.core.frame");
        expectSame(back[1], back[0], k.ext);
    }
}

}  // namespace
