// The printed-output capture and its counted-lines form.
#include <gtest/gtest.h>

#include "common/testutil.h"
#include "mycore/CsvPandas.h"
#include "myutil/getPrintText.h"

namespace {

// Checks the object that takes over Python's stdout and stderr for as long as it lives, and the
// functions that turn a text into a line count followed by the text. The formatting is tested on
// plain strings first, then on text that was really printed. Streams are shared by the whole
// interpreter, so the tests compare the stream objects themselves before and after a capture, also
// when captures are nested or an exception ends one.
py::module_ sys() { return py::module_::import("sys"); }
// Looks the stream up at the time of the call, so the text goes to whichever sink is installed
// then.
void pyWrite(const char* stream, const std::string& text) { sys().attr(stream).attr("write")(py::str(text)); }

// The untrimmed form also counts what follows the last newline: "x\ny\n" is 3 lines there and 2
// when trimmed. Blank text gives "0" in both, while the literal b'' gives one empty line.
TEST(Capture, CountedLines) {
    struct Row {
        std::string text, trimmed, untrimmed;
    };
    const std::string b7 = std::string(1, '\a');
    // Where the text is a bytes literal from its first character, both columns agree: it is
    // decoded first, and even the untrimmed form loses the newline at its end.
    const std::vector<Row> rows = {
        // the examples of the format
        {"", "0", "0"},
        {" \n", "0", "0"},
        {"x\ny\n", "2\nx\ny", "3\nx\ny\n"},
        {"\nx", "1\nx", "2\n\nx"},
        {"b'x\\ny\\n'\n", "2\nx\ny", "2\nx\ny"},
        // line ends: a carriage return stays at the end of its line
        {"a\r\nb\r\n", "2\na\r\nb", "3\na\r\nb\r\n"},
        // white space of every kind is trimmed; a blank and then b' is plain text
        {"\t\u3000 b'x'\xc2\xa0\n", "1\nb'x'", "2\n\t\u3000 b'x'\xc2\xa0\n"},
        {" b'x\\ny'", "1\nb'x\\ny'", "1\n b'x\\ny'"},
        // the escapes of a bytes literal
        {"b\"it's\\x41\\101\\7\\t|\\q\"", "1\nit'sAA" + b7 + "\t|\\q", "1\nit'sAA" + b7 + "\t|\\q"},
        {"b'\\'q\\' \\\"d\\\" \\\\'", "1\n'q' \"d\" \\", "1\n'q' \"d\" \\"},
        {"b'a\\\nb'", "1\nab", "1\nab"},
        {"b'\\xe4\\xb8\\xad\\xe6\\x96\\x87'\r\n", "1\n中文", "1\n中文"},
        {"b'\\0a'", "1\n" + std::string("\0a", 2), "1\n" + std::string("\0a", 2)},
        {"b''", "1\n", "1\n"},
    };
    for (const Row& row : rows) {
        // Shown as a Python repr, so that blanks and control characters are visible in a failure
        // message.
        SCOPED_TRACE(pyhost::repr(py::str(row.text)));
        EXPECT_EQ(GetPrint::getFormatText(row.text), row.trimmed);
        EXPECT_EQ(GetPrint::getFormatText_(row.text), row.untrimmed);
    }
}

// Text that begins with b but cannot be decoded as one literal, such as an unclosed quote, two
// literals in a row or bytes that are not UTF-8, is kept whole behind the count 0.
TEST(Capture, TextStartingWithBThatIsNoLiteral) {
    const std::vector<std::string> texts = {
        "bad\n",          "b'a' b'b'",   "b'a'x",        "b'a",         "b'\\x4'",     "b'中'",
        "b'\\xff'",       "b'\\777'",    "b'a\nb'",      "b\"a'",       "b'a\\'",      "b'\\\xe4\xb8\xad'",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // New for each text, so the message read below belongs to this text alone.
        GetPrint capture;
        EXPECT_EQ(GetPrint::getFormatText(text), "0" + text);
        // Read between the two calls, so this is what the trimmed form printed by itself.
        EXPECT_EQ(capture.getOutText(), "获取到的行数信息有误： " + text + "\n");
        EXPECT_EQ(GetPrint::getFormatText_(text), "0" + text);
    }
}

TEST(Capture, SinksTakeWhatIsPrintedAndStreamsComeBack) {
    // Held as objects, so that the checks can ask for the same stream and not merely an equal one.
    py::object out = sys().attr("stdout"), err = sys().attr("stderr");
    {
        GetPrint capture;
        EXPECT_TRUE(capture.save_stdout.is(out));
        EXPECT_TRUE(capture.save_stderr.is(err));
        EXPECT_EQ(capture.getErrText(), "");
        EXPECT_EQ(capture.getOutText(), "");
        EXPECT_EQ(capture.getFormatErrText(), "0");
        EXPECT_EQ(capture.getFormatOutText(), "0");

        py::dict scope;
        scope["__builtins__"] = py::module_::import("builtins");
        // warn_explicit takes the file name and line as arguments, which makes the warning's text
        // predictable.
        pyhost::run("import sys, warnings\nprint('out', 1)\nprint('错误', file=sys.stderr, flush=True)\n"
                    "warnings.warn_explicit('careful', UserWarning, 'x.py', 7)",
                    "exec", scope, scope);
        EXPECT_EQ(capture.getOutText(), "out 1\n");
        EXPECT_EQ(capture.getErrText(), "错误\nx.py:7: UserWarning: careful\n");
        EXPECT_EQ(capture.getFormatErrText(), "2\n错误\nx.py:7: UserWarning: careful");
        EXPECT_EQ(capture.getFormatOutText_(), "2\nout 1\n");

        // Nested: the inner capture's text is its own; ending it puts the outer
        // sinks back.
        py::object outerErr = sys().attr("stderr");
        {
            GetPrint inner;
            pyWrite("stderr", "inner\n");
            EXPECT_EQ(inner.getErrText(), "inner\n");
            EXPECT_EQ(capture.getErrText(), "inner\n");  // reads the sinks installed now
        }
        EXPECT_TRUE(py::object(sys().attr("stderr")).is(outerErr));
        EXPECT_EQ(capture.getErrText(), "错误\nx.py:7: UserWarning: careful\n");
    }
    EXPECT_TRUE(py::object(sys().attr("stdout")).is(out));
    EXPECT_TRUE(py::object(sys().attr("stderr")).is(err));
    // After the end, writes reach the real stream (the process's descriptor).
    testutil::CaptureFd fd(2);
    pyWrite("stderr", "after\n");
    // Python may still hold the text in its buffer; without the flush the descriptor could be read
    // too early.
    sys().attr("stderr").attr("flush")();
    EXPECT_EQ(fd.text(), "after\n");
}

TEST(Capture, EndsWhenAFailureUnwinds) {
    py::object err = sys().attr("stderr");
    try {
        GetPrint capture;
        pyhost::run("1/0", "exec", py::dict(py::arg("__builtins__") = py::module_::import("builtins")), py::dict());
    } catch (const py::error_already_set& e) {
        EXPECT_TRUE(e.matches(PyExc_ZeroDivisionError));
    }
    // The capture is destroyed while the exception unwinds, before the catch block runs, so the
    // old stream is back by now.
    EXPECT_TRUE(py::object(sys().attr("stderr")).is(err));
}

TEST(Capture, UnitsReachCommandText) {
    // Typed commands see the capture and the encoding guess as get_text and mydetect.
    testutil::DefaultTexts texts;
    CsvPandas& e = CsvPandas::construct();
    e.setgui(&texts);
    testutil::TempDir dir;
    testutil::writeFile(dir.file("a.csv"), "名称,数量\n北京,1\n");
    // Names the script assigns land in this dict, from which the checks read them; the engine's
    // globals only lend get_text and mydetect.
    py::dict locals;
    locals["path"] = dir.file("a.csv");
    pyhost::run(R"PY(
with get_text.GetPrint() as capture:
    print('hello')
    found = mydetect.detect_by_chardet(path)
    printed = capture.getOutText()
area = get_text.TextArea()
area.write('x', 'ignored', end='')
area.write('y')
)PY",
                "exec", e.engineGlobals(), locals);
    EXPECT_EQ(py::str(locals["found"]).cast<std::string>(), "utf-8");
    EXPECT_EQ(py::str(locals["printed"]).cast<std::string>(),
              "hello\n自动探测文件编码（探测准确率预估）： {'encoding': 'utf-8', 'confidence': None, 'language': None}\n");
    // Neither write adds a line end, and the additional arguments leave no trace in the buffer.
    EXPECT_EQ(py::str(locals["area"].attr("buffer")).cast<std::string>(), "xy");
}

}  // namespace
