// What goes wrong when opening: every bad input answers "Exception" with a
// message a user can act on, registers nothing and changes nothing else; the
// "gbk" retry, the settings map of a multi-file pick, and files that could run
// code.
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include "open_fixture.h"

namespace {

class OpenFailures : public OpenTest {
protected:
    // The message of an "Exception" result after the path and "错误，信息:\n".
    std::string message(const PyResult& r, const std::string& path) {
        const std::string status = pyresult::status(r);
        const std::string head = path + "错误，信息:\n";
        EXPECT_EQ(status.substr(0, head.size()), head);
        return status.size() >= head.size() ? status.substr(head.size()) : status;
    }
    // Whether opening logged a failed second attempt with "gbk".
    static bool retried(const std::string& log) { return log.find("以gbk编码再次打开文件失败") != std::string::npos; }
};

struct BadCase {
    std::string what;
    std::string file;      // a fixture, or a file this test writes
    std::string content;   // written when not empty ("-" for an empty file)
    std::string type;
    std::string encoding;
    std::string message;   // a part of the message
    std::string bad_lines = "skip";
};

TEST_F(OpenFailures, BadInputAnswersAnException) {
    testutil::TempDir dir;
    const std::string nul("\0", 1);
    const std::vector<BadCase> cases = {
        {"missing csv", "nope.csv", "", "csv", "auto_select", "[Errno 2] No such file or directory: '"},
        {"missing json", "nope.json", "", "json", "utf-8", "[Errno 2] No such file or directory: '"},
        {"missing, odd name", "无 此 'x' \"y\" [z] (w).csv", "", "auto_file_type", "auto_select",
         "No such file or directory: '"},
        {"folder", "", "", "csv", "auto_select", "[Errno 21] Is a directory: '"},
        {"empty csv", "empty.csv", "-", "csv", "auto_select", "The file is empty."},
        {"empty xlsx", "empty.xlsx", "-", "xlsx", "auto_select", "The file is empty."},
        {"binary as csv", "image.csv", "\x89PNG\r\n\x1a\n" + nul + nul + nul + "\rIHDR" + nul + "\x01\x02\xff\xfe", "csv",
         "auto_select", "The file holds binary data (NUL bytes), not text in the encoding "},
        {"binary, chosen latin-1", "image.csv", "", "csv", "ISO-8859-1",
         "The file holds binary data (NUL bytes), not text in the encoding ISO-8859-1."},
        {"bad lines, error", "bad_lines.csv", "", "csv", "utf-8",
         "Error tokenizing data. C error: Expected 2 fields in line 3, saw 3", "error"},
        {"bad lines, error, python parser", "bad_lines.csv", "", "csv", "utf-8", "Expected 2 fields in line 3, saw 3",
         "error"},
        {"no encoding decodes it", "undecodable.csv", "a,b\n\xff\xfe,1\n", "csv", "utf-8",
         "'utf-8' codec can't decode byte 0xff in position 4: invalid start byte"},
        {"unknown encoding, gbk fails too", "undecodable.csv", "", "csv", "ansi", "unknown encoding: ansi"},
        {"corrupt xlsx", "corrupt.xlsx", "PK\x03\x04 this is no longer a workbook", "xlsx", "auto_select",
         "The file cannot be read as an Excel workbook: "},
        {"text as xlsx", "cities.csv", "", "xlsx", "auto_select", "The file is not an Excel workbook (.xlsx or .xls)."},
        {"text as sqlite", "cities.csv", "", "sqlite3", "auto_select",
         "The file cannot be read as a SQLite database: file is not a database"},
        {"database without tables", "nothing.sqlite", "", "sqlite", "auto_select", "The database holds no tables."},
        {"text as hdf5", "cities.csv", "", "h5", "auto_select", "The file cannot be read as an HDF5 file: it is no HDF5 file"},
        {"html without tables", "notable.html", "<html><body><p>nothing here</p></body></html>", "html", "utf-8",
         "The file cannot be read as an HTML file: No tables found"},
        {"text as json", "cities.csv", "", "json", "auto_select", "The file cannot be read as a JSON file: Expected object or value"},
        {"text as stata", "cities.csv", "", "dta", "auto_select", "The file cannot be read as a Stata file: Version of given Stata file is"},
        {"text as sas", "cities.csv", "", "sas", "auto_select", "The file cannot be read as a SAS file: "},
        {"text as pickle", "cities.csv", "", "pkl", "auto_select", "The file cannot be read as a pickle file: "},
        {"hdf5 without data", "nothing.h5", "", "hdf5", "auto_select",
         "The file cannot be read as an HDF5 file: it holds no data sets"},
        {"not a table in a pickle", "list.pkl", "", "pkl", "auto_select", "The file holds a list, not a table."},
    };
    // Files of the cases that bring their content, and one pickle of a list.
    py::dict scope;
    scope["path"] = dir.file("list.pkl");
    scope["h5"] = dir.file("nothing.h5");
    pyhost::run("import pickle, tables\nwith open(path, 'wb') as f: pickle.dump([1, 2], f)\n"
                "tables.open_file(h5, 'w').close()",
                "exec", scope, scope);

    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        eng().dataframe_dicts.clear();
        std::string path;
        if (c.file.empty())
            path = dir.str();
        else if (!c.content.empty())
            testutil::writeFile(path = dir.file(c.file), c.content == "-" ? "" : c.content);
        else if (testutil::fs::exists(file(c.file)))
            path = file(c.file);
        else
            path = dir.file(c.file);
        // A frame registered earlier under the path stays as it was (text
        // files under a registered path are not read at all).
        const bool text = c.type == "csv" || c.type == "auto_file_type";
        py::object earlier = py::module_::import("pandas").attr("DataFrame")();
        if (!text) eng().dataframe_dicts[py::str(path)] = earlier;

        py::dict params = settings(c.type, py::str(c.encoding));
        params["on_bad_lines"] = c.bad_lines;
        if (c.what.find("python parser") != std::string::npos) params["engine"] = "python";
        py::object before = params.attr("copy")();
        py::object stderrBefore = py::module_::import("sys").attr("stderr");
        PyResult r = open(path, params);

        EXPECT_EQ(pyresult::kind(r), "Exception") << pyhost::repr(r);
        EXPECT_FALSE(r.contains("info"));
        EXPECT_NE(message(r, path).find(c.message), std::string::npos) << pyresult::status(r);
        if (text) {
            EXPECT_TRUE(registered().empty());
        } else {
            EXPECT_EQ(registered(), std::vector<std::string>{path});
            EXPECT_TRUE(frame(path).is(earlier));
        }
        EXPECT_TRUE(params.equal(before)) << pyhost::repr(params);
        EXPECT_TRUE(py::object(py::module_::import("sys").attr("stderr")).is(stderrBefore));
    }
}

TEST_F(OpenFailures, ADbfWhoseHeaderDisagreesWithTheFileIsRefused) {
    // people.dbf: a header of 129 bytes (three fields of 10, 8 and 6 bytes),
    // three records of 25 bytes, the end mark: 205 bytes.
    testutil::TempDir dir;
    py::dict scope;
    scope["src"] = file("people.dbf");
    scope["d"] = dir.str();
    pyhost::run(R"PY(
import os, struct
data = open(src, 'rb').read()
def variant(name, count=None, hlen=None, rlen=None, body=None):
    b = bytearray(data if body is None else body)
    if count is not None: b[4:8] = struct.pack('<I', count)
    if hlen is not None: b[8:10] = struct.pack('<H', hlen)
    if rlen is not None: b[10:12] = struct.pack('<H', rlen)
    open(os.path.join(d, name), 'wb').write(b)
variant('cut.dbf', body=data[:-26])
variant('more.dbf', count=5)
variant('fewer.dbf', count=1)
variant('longhead.dbf', hlen=1000)
variant('shorthead.dbf', hlen=104, count=4)
variant('norecord.dbf', rlen=0)
variant('shortrecord.dbf', rlen=15, count=5)
variant('nomark.dbf', body=data[:-1])
variant('aftermark.dbf', body=data + b'left over')
)PY",
                "exec", scope, scope);
    const std::string head = "DBF文件头与文件不符，文件未打开（文件头长度、记录长度、记录数、字段数、字段长度之和、文件字节数）：";
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"cut.dbf", "129, 25, 3, 3, 24, 179"},        {"more.dbf", "129, 25, 5, 3, 24, 205"},
        {"fewer.dbf", "129, 25, 1, 3, 24, 205"},      {"longhead.dbf", "1000, 25, 3, 3, 24, 205"},
        {"shorthead.dbf", "104, 25, 4, 3, 24, 205"},  {"norecord.dbf", "129, 0, 3, 3, 24, 205"},
        {"shortrecord.dbf", "129, 15, 5, 3, 24, 205"},
    };
    for (const auto& [name, numbers] : refused) {
        const std::string path = dir.file(name);
        for (const char* type : {"dbf", "auto_file_type"}) {
            PyResult r = open(path, settings(type));
            EXPECT_EQ(message(r, path), head + numbers) << name;
            EXPECT_TRUE(registered().empty()) << name;
        }
    }
    // without the end mark, or with bytes after it: the records are whole
    for (const char* name : {"nomark.dbf", "aftermark.dbf"}) {
        const std::string path = dir.file(name);
        PyResult r = open(path, settings("dbf"));
        ASSERT_EQ(pyresult::kind(r), "OK") << name << ": " << pyresult::status(r);
        EXPECT_EQ(pyhost::str(frame(path).attr("NAME").attr("tolist")()), "['ann', 'bob']");
    }
}

TEST_F(OpenFailures, WorkbookWithNothingReadable) {
    // Sheets A and C of five lines, B of four.
    const std::string path = file("abc.xlsx");
    // A header row below the data of every sheet: no sheet can be read.
    py::dict params = settings("xlsx");
    params["header"] = 10;
    testutil::CaptureFd log(2);
    PyResult r = open(path, params);
    const std::string logged = log.text();
    EXPECT_EQ(pyresult::kind(r), "Exception");
    EXPECT_NE(message(r, path).find("No sheet of the workbook could be read (sheet A: "), std::string::npos)
        << pyresult::status(r);
    EXPECT_TRUE(registered().empty());
    // Each sheet's failure is in the log.
    EXPECT_NE(logged.find("读取Excel文件出错，文件名：" + path + "---A，错误信息："), std::string::npos) << logged;
    EXPECT_NE(logged.find("读取Excel文件出错，文件名：" + path + "---C，错误信息："), std::string::npos);

    // A header row that sheet B does not reach: B is left out.
    params["header"] = 4;
    r = open(path, params);
    ASSERT_EQ(pyresult::kind(r), "OK_OpenFiles") << pyhost::repr(r);
    EXPECT_EQ(registered(), (std::vector<std::string>{path + "---A", path + "---C"}));
    py::list names;
    names.append(path + "---A");
    names.append(path + "---C");
    EXPECT_EQ(pyhost::repr(r["open_filenames"]), pyhost::repr(names));
}

TEST_F(OpenFailures, GbkRetryFollowsOnlyDecodingFailures) {
    const std::string gbk = file("cities_gbk.csv");
    // Chosen utf-8 for a GBK file: read again as gbk, the status naming it.
    py::dict params = settings("csv", py::str("utf-8"));
    PyResult r = open(gbk, params);
    EXPECT_EQ(pyresult::status(r), "打开文件操作成功，文件名为：" + gbk + "\n文件编码为：gbk\n警告行数为：0\n");
    EXPECT_EQ(py::str(params["encoding"]).cast<std::string>(), "utf-8");
    eng().dataframe_dicts.clear();

    // A reader without text of its own: the DBF records decode as gbk.
    const std::string dbf = file("people_gbk.dbf");
    r = open(dbf, settings("dbf", py::str("ascii")));
    ASSERT_EQ(pyresult::kind(r), "OK") << pyhost::repr(r);
    EXPECT_EQ(pyhost::str(frame(dbf).attr("NAME").attr("tolist")()), "['张三', '李四']");

    struct Row {
        std::string what, file, type, encoding, bad_lines;
        bool retry;
    };
    testutil::TempDir dir;
    testutil::writeFile(dir.file("ff.csv"), "a,b\n\xff\xfe,1\n");
    const std::vector<Row> rows = {
        {"decoding failure", dir.file("ff.csv"), "csv", "utf-8", "skip", true},
        {"the same name in capitals", dir.file("ff.csv"), "csv", "GBK", "skip", true},
        {"unknown codec", dir.file("ff.csv"), "csv", "ansi", "skip", true},
        {"gbk chosen: no second attempt", dir.file("ff.csv"), "csv", "gbk", "skip", false},
        {"parser failure", file("bad_lines.csv"), "csv", "utf-8", "error", false},
        {"missing file", dir.file("none.csv"), "csv", "utf-8", "skip", false},
        {"not a workbook", file("cities.csv"), "xlsx", "utf-8", "skip", false},
    };
    eng().dataframe_dicts.clear();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        py::dict p = settings(row.type, py::str(row.encoding));
        p["on_bad_lines"] = row.bad_lines;
        testutil::CaptureFd log(2);
        r = open(row.file, p);
        const std::string logged = log.text();
        EXPECT_EQ(pyresult::kind(r), "Exception");
        EXPECT_EQ(retried(logged), row.retry) << logged;
        EXPECT_TRUE(registered().empty());
    }
    // When the second attempt fails too, the first failure is the one reported.
    r = open(dir.file("ff.csv"), settings("csv", py::str("utf-8")));
    EXPECT_EQ(message(r, dir.file("ff.csv")),
              "'utf-8' codec can't decode byte 0xff in position 4: invalid start byte");
}

TEST_F(OpenFailures, EachFileOfAPickStartsFromTheChosenSettings) {
    // One map for the whole pick, as the controller passes it.
    py::dict params = settings("csv");
    const std::vector<std::pair<std::string, std::string>> pick = {
        {file("cities_gbk.csv"), "gb18030"}, {file("cities.csv"), "utf-8"}, {file("cities_gbk.csv") + ".none", ""},
        {file("semicolon.csv"), "utf-8"}};
    for (const auto& [path, encoding] : pick) {
        PyResult r = open(path, params);
        if (encoding.empty()) {
            EXPECT_EQ(pyresult::kind(r), "Exception");
        } else {
            EXPECT_NE(pyresult::status(r).find("文件编码为：" + encoding + "\n"), std::string::npos)
                << pyresult::status(r);
        }
        EXPECT_EQ(pyhost::repr(params), pyhost::repr(settings("csv")));
    }
    // A retry with gbk does not carry over either.
    eng().dataframe_dicts.clear();
    params = settings("csv", py::str("utf-8"));
    EXPECT_NE(pyresult::status(open(file("cities_gbk.csv"), params)).find("文件编码为：gbk"), std::string::npos);
    eng().dataframe_dicts.clear();
    EXPECT_NE(pyresult::status(open(file("cities.csv"), params)).find("文件编码为：utf-8"), std::string::npos);
    EXPECT_EQ(py::str(params["encoding"]).cast<std::string>(), "utf-8");
}

TEST_F(OpenFailures, MalformedSettingsAreTheCallersError) {
    py::dict params = settings("csv");
    params.attr("pop")("engine");
    EXPECT_THROW(eng().OpenDataFiles(file("cities.csv"), params), py::error_already_set);
    params = settings("csv");
    params["file_type"] = 3;
    EXPECT_THROW(eng().OpenDataFiles(file("cities.csv"), params), std::exception);
    EXPECT_TRUE(registered().empty());
}

TEST_F(OpenFailures, UnreadableFile) {
    testutil::TempDir dir;
    const std::string path = dir.file("secret.csv");
    testutil::writeFile(path, "a,b\n1,2\n");
    ::chmod(dir.str().c_str(), 0755);
    ::chmod(path.c_str(), 0);
    // Tests run as root, whom file modes do not stop: this thread gives up the
    // root file-system rights while it opens the file.
    const uid_t before = static_cast<uid_t>(::setfsuid(65534));
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::close(fd);
        ::setfsuid(before);
        GTEST_SKIP() << "this process cannot be refused a read";
    }
    PyResult r = open(path, settings("auto_file_type"));
    ::setfsuid(before);
    EXPECT_EQ(pyresult::kind(r), "Exception");
    EXPECT_EQ(message(r, path), "[Errno 13] Permission denied: '" + path + "'");
    EXPECT_TRUE(registered().empty());
}

TEST_F(OpenFailures, NothingIsUnpickledUnlessChosen) {
    // Files that run code when their pickled content is loaded: each would
    // create the marker folder.
    testutil::TempDir dir;
    const std::string marker = dir.file("marker");
    py::dict scope;
    scope["d"] = dir.str();
    scope["marker"] = marker;
    pyhost::run(R"PY(
import os, pickle, warnings
import pandas as pd
class Payload:
    def __reduce__(self):
        return (os.mkdir, (marker,))
with open(os.path.join(d, 'frame.pkl'), 'wb') as f:
    pickle.dump(Payload(), f)
with warnings.catch_warnings():
    warnings.simplefilter('ignore')
    pd.DataFrame({'x': [Payload(), 1]}).to_hdf(os.path.join(d, 'objects.h5'), key='data', format='fixed')
)PY",
                "exec", scope, scope);
    ASSERT_FALSE(testutil::fs::exists(marker));

    const std::string pkl = dir.file("frame.pkl");
    PyResult r = open(pkl, settings("auto_file_type"));
    EXPECT_EQ(message(r, pkl),
              "A pickle file can run code when it is opened, so it is not opened by the automatic file type: choose "
              "the type pkl to open it.");
    EXPECT_FALSE(testutil::fs::exists(marker));

    const std::string h5 = dir.file("objects.h5");
    r = open(h5, settings("auto_file_type"));
    EXPECT_NE(message(r, h5).find("(posix.mkdir) that could run code when loaded"), std::string::npos)
        << pyresult::status(r);
    EXPECT_FALSE(testutil::fs::exists(marker));
    EXPECT_TRUE(registered().empty());

    // Chosen as a pickle, it is loaded: the user's explicit choice.
    r = open(pkl, settings("pkl"));
    EXPECT_TRUE(testutil::fs::exists(marker));
    EXPECT_EQ(message(r, pkl), "The file holds a NoneType, not a table.");
}

}  // namespace
