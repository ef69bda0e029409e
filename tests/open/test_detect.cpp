// Guessing a file's text encoding from its first 10000 bytes.
#include <gtest/gtest.h>

#include "common/testutil.h"
#include "myutil/detect_file_encoding.h"
#include "myutil/getPrintText.h"

namespace {

// Checks the guess of a file's encoding by writing bytes in a known codec and asking for the name
// back. The guess comes as a Python object, None where no text encoding fits, and a line
// announcing it is printed, so the tests hold a capture while they ask. A good guess has to be a
// name that Python's open accepts, which is why the detector's own names are also checked after
// their translation by codecName.
std::string encoded(const std::string& text, const std::string& codec) {
    py::bytes b = py::str(text).attr("encode")(codec);
    return std::string(b);
}

// The expected name may be a wider codec than the one used for writing: GBK text is reported as
// gb18030 and plain ASCII as utf-8, and both read the same bytes correctly.
TEST(Detect, NamesCodecsTheInterpreterOpens) {
    const std::string chinese = "名称,数量\n北京,1\n上海,2\n广州,3\n深圳,4\n名称,数量\n北京,1\n上海,2\n";
    // The length is given because a NUL would otherwise end the literal and leave an empty string.
    const std::string nul("\0", 1);
    struct Row {
        std::string what, bytes;
        py::object expected;
    };
    const std::vector<Row> rows = {
        {"gbk", encoded(chinese, "gbk"), py::str("gb18030")},
        {"utf-8", encoded(chinese, "utf-8"), py::str("utf-8")},
        {"utf-8 with its mark", encoded(chinese, "utf-8-sig"), py::str("utf-8")},
        {"utf-16 with its mark", encoded(chinese, "utf-16"), py::str("utf-16")},
        {"shift_jis", encoded("名前,数\n東京,1\n大阪,2\n名前,数\n東京,1\n大阪,2\n", "shift_jis"), py::str("shift_jis")},
        {"ascii", "a,b\n1,2\n", py::str("utf-8")},
        {"empty", "", py::none()},
        {"binary", "\x89PNG" + nul + "\x01\xfe\xfd\xfc" + nul + "\x80\x81\x82\x83\xff\xd8\xff\xe0", py::none()},
    };
    testutil::TempDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string path = dir.file("f.txt");
        testutil::writeFile(path, row.bytes);
        GetPrint capture;
        py::object name = mydetect::detect_by_chardet(path);
        EXPECT_EQ(pyhost::repr(name), pyhost::repr(row.expected));
        // The line is printed even when the answer is None.
        EXPECT_EQ(capture.getOutText(), "自动探测文件编码（探测准确率预估）： {'encoding': " + pyhost::repr(row.expected) +
                                            ", 'confidence': None, 'language': None}\n");
        // The name opens the file.
        if (!row.expected.is_none() && !row.bytes.empty()) {
            // Reading the whole file decodes it strictly, so a wrong name would raise here.
            EXPECT_NO_THROW(py::module_::import("builtins").attr("open")(path, "r", py::arg("encoding") = name).attr("read")());
        }
    }
}

TEST(Detect, LooksAtTheFirst10000BytesOnly) {
    testutil::TempDir dir;
    const std::string path = dir.file("mixed.csv");
    // GBK text up to the limit, then UTF-8: the guess is the first one's.
    std::string head;
    while (head.size() < 10000) head += encoded("城市,人口\n北京,2189\n", "gbk");
    // A pair of GBK rows takes 20 bytes, so 500 of them fill the 10000 exactly and the limit does
    // not cut a character. The UTF-8 part lies far behind it.
    testutil::writeFile(path, head + std::string(50000, 'x') + encoded("上海\n", "utf-8"));
    GetPrint quiet;
    EXPECT_EQ(pyhost::str(mydetect::detect_by_chardet(path)), "gb18030");
    // ASCII first, UTF-8 later: read as UTF-8, which both are.
    testutil::writeFile(path, std::string(20000, 'a') + "\n" + encoded("上海\n", "utf-8"));
    EXPECT_EQ(pyhost::str(mydetect::detect_by_chardet(path)), "utf-8");
}

TEST(Detect, UnreadableFileRaisesWithoutPrinting) {
    testutil::TempDir dir;
    struct Row {
        std::string path;
        PyObject* type;
    };
    // A missing file and a folder: both must raise Python's own exception type, with the path in
    // quotes in the message.
    const std::vector<Row> rows = {{dir.file("none.csv"), PyExc_FileNotFoundError},
                                   {dir.str(), PyExc_IsADirectoryError}};
    for (const Row& row : rows) {
        GetPrint capture;
        try {
            mydetect::detect_by_chardet(row.path);
            // Without this a call that raises nothing would pass unnoticed.
            ADD_FAILURE() << "no failure for " << row.path;
        } catch (const py::error_already_set& e) {
            EXPECT_TRUE(e.matches(row.type)) << pyhost::errorMessage(e);
            EXPECT_NE(pyhost::errorMessage(e).find("'" + row.path + "'"), std::string::npos);
        }
        // The capture is declared outside the try block, so it is still active here.
        EXPECT_EQ(capture.getOutText(), "");
    }
}

TEST(Detect, CodecNames) {
    // No name from the detector means no codec, which differs from a name that Python does not
    // know.
    EXPECT_EQ(mydetect::codecName(""), std::nullopt);
    EXPECT_EQ(mydetect::codecName("ASCII"), "utf-8");
    EXPECT_EQ(mydetect::codecName("WINDOWS-1252"), "cp1252");
    EXPECT_EQ(mydetect::codecName("ISO-8859-3"), "iso8859-3");
    EXPECT_EQ(mydetect::codecName("EUC-KR"), "euc_kr");
    // A name the interpreter has no codec for stays as the detector gave it.
    EXPECT_EQ(mydetect::codecName("EUC-TW"), "EUC-TW");
}

}  // namespace
