// Cutting delimited text into pieces of a fixed number of rows, streaming:
// bytes are fed in blocks and each piece is handed to a sink as it is made, so
// memory use does not depend on the size of the input.
//
// Rows are counted the way the data-frame library's C reader counts them with
// its default dialect (the double quote as quote character, a doubled quote
// inside quotes, no escape character, no comments): a quote opens a quoted field
// only as a field's first character; line breaks inside quotes are data; "\n",
// "\r\n" and "\r" end a line; lines that are empty or hold only blanks and tabs
// (other than the separator) are skipped; a line with more fields than expected
// is a bad line (expected: the number of fields of the first data line, or of
// the header line when that is larger). Bad lines are left out of the pieces,
// reported, or end the work, as asked.
//
// Each piece starts with the header line (the source's own, or "0,1,...,n-1"
// when the source has none) and holds the source's rows as they are written in
// the source, fields separated by "," and each row ended with the line ending
// asked for. With "," as the source separator a row's bytes are copied as they
// are; with another separator the fields are written again with ",", quoted
// where they must be. When the rows are longer than the header line (the
// reader then takes their leading fields as row labels), the first row of each
// piece is completed with empty fields, so that every piece reads the same way.
// The bytes are not decoded: the caller makes sure that the
// separator, the quote and the line-break bytes cannot occur inside a multi-byte
// character of the input's encoding.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

namespace csvsplit {

enum class BadLines { Error, Warn, Skip };

struct Options {
    char sep = ',';
    bool header = true;  // the first line names the columns
    BadLines bad_lines = BadLines::Error;
    long long chunksize = 1000000;  // rows per piece, at least 1
    bool strip_utf8_bom = false;    // a UTF-8 byte-order mark at the very start is not data
    std::string piece_prefix;       // bytes written at the start of every piece (a byte-order mark)
    std::string line_end = "\n";
};

// Receives the pieces, one after the other.
class PieceSink {
public:
    virtual ~PieceSink() = default;
    virtual void begin(long long k) = 0;  // piece k (1, 2, ...) starts
    virtual void write(const char* data, std::size_t n) = 0;
    virtual void end() = 0;  // the piece is complete
};

// The input cannot be read as asked (the reader's own wording).
struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Splitter {
public:
    // warn receives the message of each bad line under BadLines::Warn
    // ("Skipping line 5: expected 2 fields, saw 3").
    Splitter(const Options& options, PieceSink& sink, std::function<void(const std::string&)> warn = {});

    // Input bytes, in order. Throws ParseError (and what the sink throws).
    void feed(const char* data, std::size_t n);
    // End of input: completes the last piece. An input without any line throws
    // ParseError; a header without rows gives one piece holding the header.
    void finish();

    long long pieces() const { return pieces_; }
    long long rows() const { return rows_; }
    long long badLines() const { return bad_; }

private:
    void process(bool eof);
    void record(const char* b, const char* content_end, const char* next, long long fields);
    void emit(const char* b, const char* content_end, const char* next, long long fields);
    void render(const char* b, const char* e, std::string& out) const;
    void openPiece();
    void flushSpan();

    Options o_;
    PieceSink& sink_;
    std::function<void(const std::string&)> warn_;

    std::string buf_;
    bool bom_checked_ = false;
    bool header_done_ = false;
    bool first_done_ = false;
    long long header_fields_ = 0;
    long long expected_ = 0;
    std::string header_line_;
    long long line_ = 0;  // lines taken so far (records and blank lines)
    long long pieces_ = 0;
    long long rows_ = 0;
    long long bad_ = 0;
    long long rows_in_piece_ = 0;
    bool piece_open_ = false;
    // Rows waiting to be written in one go: consecutive bytes of buf_.
    const char* span_b_ = nullptr;
    const char* span_e_ = nullptr;
    std::string scratch_;
};

// Checks that bytes fed in blocks are UTF-8 as the interpreter's strict
// decoder accepts it (no overlong forms, no surrogates, nothing above
// U+10FFFF). Throws ParseError with the decoder's kind of message, the
// position counted from the first byte fed.
class Utf8Check {
public:
    void feed(const char* data, std::size_t n);
    void finish();

private:
    void fail(unsigned char byte, unsigned long long at, const char* why) const;
    unsigned char pending_[4] = {0, 0, 0, 0};
    std::size_t npending_ = 0;
    unsigned long long pending_at_ = 0;  // position of the open sequence's first byte
    unsigned long long offset_ = 0;      // bytes fed before the current block
};

}  // namespace csvsplit
