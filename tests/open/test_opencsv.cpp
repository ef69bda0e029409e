// The separated-text reader: its status texts, the parser's warnings, a path
// already open, and what it leaves behind when it fails.
#include "open_fixture.h"

namespace {

// Exercises OpenCsv mostly by direct calls, where a failure arrives as a Python exception; the few
// calls through open() get a result dict instead. csvParams builds the settings and opened() the
// status expected for a successful read, while the registry in eng().dataframe_dicts shows whether
// a frame was stored. A registered path is not read again, so tests that read one path repeatedly
// must clear the registry in between.
class OpenCsvTest : public OpenTest {
protected:
    // Starts from the default csv settings and replaces just these three entries, so keys such as
    // segment keep their defaults.
    static py::dict csvParams(const std::string& encoding, const std::string& bad_lines = "skip",
                              const std::string& engine = "c") {
        py::dict p = settings("csv", py::str(encoding));
        p["on_bad_lines"] = bad_lines;
        p["engine"] = engine;
        return p;
    }
    // The warnings argument is the count plus any warning texts on lines of their own, without the
    // final newline, which is added here.
    std::string opened(const std::string& path, const std::string& encoding, const std::string& warnings) {
        return "打开文件操作成功，文件名为：" + path + "\n文件编码为：" + encoding + "\n警告行数为：" + warnings + "\n";
    }
};

TEST_F(OpenCsvTest, StatusCountsTheParsersWarnings) {
    const std::string path = file("bad_lines.csv");
    struct Row {
        std::string bad_lines, engine, warnings;
    };
    const std::vector<Row> rows = {
        {"skip", "c", "0"},
        {"warn", "c", "2\nSkipping line 3: expected 2 fields, saw 3\nSkipping line 5: expected 2 fields, saw 4"},
        {"skip", "python", "0"},
        {"warn", "python",
         "2\nSkipping line 3: Expected 2 fields in line 3, saw 3\nSkipping line 5: Expected 2 fields in line 5, saw 4"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bad_lines + " " + row.engine);
        // Otherwise the second row would get the already-open status instead of a fresh read.
        eng().dataframe_dicts.clear();
        PyResult r = eng().OpenCsv(path, csvParams("utf-8", row.bad_lines, row.engine));
        EXPECT_EQ(pyhost::repr(r), pyhost::repr(py::dict(py::arg("result") = "OK",
                                                         py::arg("status") = opened(path, "utf-8", row.warnings),
                                                         py::arg("info") = path)));
        EXPECT_EQ(shape(path), "(2, 2)");
    }
    // "error": the first bad line fails the read; nothing is registered.
    eng().dataframe_dicts.clear();
    py::object stderrBefore = py::module_::import("sys").attr("stderr");
    try {
        eng().OpenCsv(path, csvParams("utf-8", "error"));
        // Reached only when the call returns normally; without it, a read that wrongly succeeds
        // would skip the message check unnoticed.
        ADD_FAILURE() << "no failure";
    } catch (const py::error_already_set& e) {
        EXPECT_EQ(pyhost::errorMessage(e), "Error tokenizing data. C error: Expected 2 fields in line 3, saw 3\n");
    }
    EXPECT_TRUE(registered().empty());
    // The capture has ended: the interpreter's stream is the one before.
    EXPECT_TRUE(py::object(py::module_::import("sys").attr("stderr")).is(stderrBefore));
}

TEST_F(OpenCsvTest, EncodingIsNamedAsGiven) {
    const std::string path = file("cities.csv");
    // Three spellings of one codec: the status must repeat the caller's spelling, not a normalised
    // name.
    for (const std::string enc : {"utf-8", "UTF-8", "utf_8"}) {
        eng().dataframe_dicts.clear();
        EXPECT_EQ(pyresult::status(eng().OpenCsv(path, csvParams(enc))), opened(path, enc, "0"));
    }
    // No encoding known: the platform's (UTF-8), named as such.
    eng().dataframe_dicts.clear();
    py::dict p = csvParams("utf-8");
    p["encoding"] = py::none();
    EXPECT_EQ(pyresult::status(eng().OpenCsv(path, p)), opened(path, "utf-8", "0"));
}

TEST_F(OpenCsvTest, PathAlreadyOpenIsNotReadAgain) {
    const std::string path = file("cities.csv");
    // An empty frame differs from what cities.csv holds, and the identity check below would notice
    // any replacement.
    py::object earlier = py::module_::import("pandas").attr("DataFrame")();
    eng().dataframe_dicts[py::str(path)] = earlier;
    PyResult r = eng().OpenCsv(path, csvParams("gbk", "error", "python"));
    EXPECT_EQ(pyhost::repr(r), pyhost::repr(py::dict(py::arg("result") = "OK",
                                                     py::arg("status") = "文件已打开，文件名为：" + path + "\n",
                                                     py::arg("info") = path)));
    EXPECT_TRUE(frame(path).is(earlier));
    // Through the open operation too, also when the file has gone since.
    const std::string gone = file("gone.csv");
    eng().dataframe_dicts[py::str(gone)] = earlier;
    r = open(gone, settings("auto_file_type"));
    EXPECT_EQ(pyresult::status(r), "文件已打开，文件名为：" + gone + "\n");
    EXPECT_TRUE(frame(gone).is(earlier));
}

TEST_F(OpenCsvTest, TextIsReadWithUniversalLineEnds) {
    testutil::TempDir dir;
    const std::string path = dir.file("crlf.csv");
    // A CRLF and a lone CR sit inside quoted fields, so they are data rather than row ends; both
    // must come out as a single \n. The expected text shows a backslash and an n because Python
    // prints the strings escaped.
    testutil::writeFile(path, "a,b\r\n\"x\r\ny\",1\r\n\"z\rw\",2\r\n");
    eng().OpenCsv(path, csvParams("utf-8"));
    EXPECT_EQ(pyhost::str(frame(path).attr("to_dict")("list")), "{'a': ['x\\ny', 'z\\nw'], 'b': [1, 2]}");
}

TEST_F(OpenCsvTest, LateDecodingFailureRegistersNothing) {
    testutil::TempDir dir;
    const std::string path = dir.file("late.csv");
    std::string text = "a,b\n";
    // The rows make up about 1.7 MB ahead of the bad byte, so decoding fails late in the file
    // rather than at its start. The byte 0xff can never occur in UTF-8.
    for (int i = 0; i < 200000; ++i) text += std::to_string(i) + ",x\n";
    text += "1,\xff\n";
    testutil::writeFile(path, text);
    try {
        eng().OpenCsv(path, csvParams("utf-8"));
        ADD_FAILURE() << "no failure";
    } catch (const py::error_already_set& e) {
        // The type matters, not just the failure: the second attempt with gbk is made for decoding
        // failures and not for parser errors.
        EXPECT_TRUE(e.matches(PyExc_UnicodeDecodeError)) << pyhost::errorMessage(e);
    }
    EXPECT_TRUE(registered().empty());
    // Through the open operation: the same file as gbk fails too, so the first
    // failure is reported, and nothing stays registered.
    PyResult r = open(path, csvParams("utf-8"));
    EXPECT_NE(pyresult::status(r).find("'utf-8' codec can't decode byte 0xff"), std::string::npos)
        << pyresult::status(r);
    EXPECT_TRUE(registered().empty());
}

TEST_F(OpenCsvTest, MissingKeyFailsBeforeAnythingIsRead) {
    py::dict p = csvParams("utf-8");
    // The other settings stay valid and the file exists, so the missing key is the only cause left
    // for the exception.
    p.attr("pop")("segment");
    EXPECT_THROW(eng().OpenCsv(file("cities.csv"), p), py::error_already_set);
    EXPECT_TRUE(registered().empty());
}

}  // namespace
