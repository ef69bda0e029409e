// Capturing what is printed: the interpreter's sys.stdout and sys.stderr are
// replaced by text sinks for as long as a GetPrint lives.
//
//     {
//         GetPrint capture;                     // installs two fresh sinks
//         ... pandas reads, warns, prints ...
//         std::string w = capture.getFormatErrText();  // "2\nline\nline"
//     }                                         // the earlier streams are back
//
// Only the interpreter's streams are replaced (what Python code and the
// libraries it runs print or warn); the progress log writes to the process's
// standard error itself and is never captured.
//
// Command text reaches this unit as `get_text` (TextArea, GetPrint; a GetPrint
// made there is installed until it is collected or its with-block ends).
#pragma once

#include <string>

#include "myutil/pyhost.h"

// A text sink standing in for a stream. Made and held by the interpreter (it is
// installed as sys.stdout / sys.stderr); write() appends, buffer() reads.
class TextArea {
public:
    TextArea();
    // Appends text (a str); further arguments are accepted and ignored.
    void write(const py::str& text);
    // Everything written so far, in order.
    py::str buffer() const;

private:
    py::list pieces_;
    mutable py::object joined_;  // cache of buffer(), dropped by write()
};

class GetPrint {
public:
    // Saves sys.stderr, then sys.stdout; installs a new sink as sys.stderr,
    // then another one as sys.stdout. Needs the GIL.
    GetPrint();
    // Puts save_stderr back as sys.stderr, then save_stdout as sys.stdout.
    ~GetPrint();
    GetPrint(const GetPrint&) = delete;
    GetPrint& operator=(const GetPrint&) = delete;

    // The buffers of the sinks installed now as sys.stderr / sys.stdout ("" when
    // the stream installed is not a sink).
    std::string getErrText() const;
    std::string getOutText() const;
    // The counted-lines forms of those buffers.
    std::string getFormatErrText() const;
    std::string getFormatOutText() const;
    std::string getFormatOutText_() const;

    // The counted-lines form of text: the number of its lines after trimming,
    // then "\n" and each line. Text starting with "b" is read as the printed
    // form of a bytes value (decoded as UTF-8). Text that starts with "b" but is
    // no such literal gives "0" followed by the text, after a line
    // "获取到的行数信息有误： <text>" on sys.stdout. Never fails.
    static std::string getFormatText(const std::string& text);
    // The same without trimming plain text first (a trailing line feed counts
    // as one more, empty, line).
    static std::string getFormatText_(const std::string& text);
    // The same on Python texts (exact for any str, lone surrogates included).
    static py::str getFormatText(const py::str& text);
    static py::str getFormatText_(const py::str& text);

    // The streams in place when the capture was made.
    py::object save_stderr;
    py::object save_stdout;

    // Ends the capture now (the destructor then does nothing). Used by the
    // Python binding's with-block.
    void end();

private:
    bool installed_ = false;
};

namespace get_text {
// The unit as a Python module (classes TextArea and GetPrint).
py::module_ module();
// The bytes of a bytes literal as the interpreter prints one (b'...' or b"..."
// followed only by blanks, tabs and line breaks); false when text is no such
// literal.
bool parseBytesLiteral(const std::u32string& text, std::string& bytes);
}  // namespace get_text
