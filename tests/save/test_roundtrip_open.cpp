// Saved files opened again with the program's own opening operation give the
// frame back (the row labels come back as a column where the format keeps
// them as one), for every type that can be both written and read here; and the
// pieces of a split, opened the same way, give the source's rows back.
#include "myutil/getPrintText.h"
#include "save_fixture.h"

namespace {

using savetest::saveParams;

py::dict openParams(const std::string& type, const std::string& encoding) {
    py::dict p;
    p["file_type"] = type;
    p["encoding"] = encoding;
    p["segment"] = ",";
    p["header"] = 0;
    p["on_bad_lines"] = "error";
    p["engine"] = "c";
    p["convert"] = false;
    return p;
}

class RoundTrip : public SaveTest {
protected:
    // Opens path; answers the name of the (first) frame it gave.
    std::string open(const std::string& path, const std::string& type, const std::string& encoding) {
        GetPrint quiet;
        PyResult r = eng().OpenDataFiles(path, openParams(type, encoding));
        EXPECT_TRUE(pyresult::kind(r) == "OK" || pyresult::kind(r) == "OK_OpenFiles") << pyhost::repr(r);
        if (pyresult::has(r, "open_filenames")) return py::str(py::list(r["open_filenames"])[0]).cast<std::string>();
        return pyresult::infoName(r);
    }
};

TEST_F(RoundTrip, SavedFilesOpenAsTheFrameTheyCameFrom) {
    testutil::TempDir dir;
    const std::string name = "C:/data/shop.sqlite---orders";
    putSample(name);
    bind("df", get(name));
    put("ascii", "pd.DataFrame({'city': ['Paris', 'Rome'], 'n': [1, 2], 'x': [1.5, -3.25]})");
    bind("ascii", get("ascii"));
    struct Case {
        std::string type, file, encoding;
        std::string frame;     // the frame saved
        std::string expected;  // what opening gives back
        std::string options;   // of assert_frame_equal
    };
    const std::vector<Case> cases = {
        {"csv", "a.csv", "utf-8", name, "df.reset_index()", ""},
        {"csv", "b.csv", "gbk", name, "df.reset_index()", ""},
        {"xlsx", "c.xlsx", "utf-8", name, "df.reset_index()", ""},
        {"xls", "d.xls", "utf-8", name, "df.reset_index()", ""},
        {"json", "e.json", "utf-8", name, "df", "check_names=False"},
        {"xml", "f.xml", "utf-8", name, "df.reset_index()", ""},
        {"h5", "g.h5", "utf-8", name, "df", ""},
        {"pkl", "h.pkl", "utf-8", name, "df", ""},
        {"dta", "i.dta", "utf-8", "ascii", "ascii.reset_index()", "check_dtype=False"},
        {"sqlite", "j.db", "utf-8", name, "df.reset_index(drop=True)", ""},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(c.file);
        PyResult r = eng().SaveDataFiles(c.frame, path, saveParams(c.type, c.encoding));
        ASSERT_EQ(pyresult::kind(r), "OK") << c.type << ": " << pyresult::status(r);
        const std::string opened = open(path, c.type, c.encoding);
        if (c.type == "sqlite") {
            EXPECT_EQ(opened, path + "---orders");
        }
        bind("back", get(opened));
        expectFrameEqual("back", c.expected, c.options, c.type);
    }
}

TEST_F(RoundTrip, SplitPiecesOpenAsTheSourcesRows) {
    testutil::TempDir dir;
    const std::string src = dir.file("big.csv");
    std::string text = "城市,n,备注\n";
    for (int i = 0; i < 25; ++i) text += (i % 2 ? "北京," : "\"上海, 浦东\",") + std::to_string(i) + ",\"a\nb\"\n";
    testutil::writeFile(src, text);
    const std::string whole = open(src, "csv", "utf-8");
    py::dict params;
    params["encoding"] = "utf-8";
    params["header"] = 0;
    params["segment"] = ",";
    params["on_bad_lines"] = "error";
    params["chunksize"] = 10;
    ASSERT_EQ(pyresult::kind(eng().SplitFile(src, params)), "OK");
    bind("whole", get(whole));
    py::list parts;
    for (int k = 1; k <= 3; ++k) {
        const std::string piece = dir.file("big_split_" + std::to_string(k) + ".csv");
        eng().dataframe_dicts.attr("pop")(py::str(piece), py::none());  // the first piece is registered already
        parts.append(get(open(piece, "csv", "utf-8")));
    }
    bind("parts", parts);
    expectFrameEqual("pd.concat(parts, ignore_index=True)", "whole");
}

}  // namespace
