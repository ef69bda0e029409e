/*
 * Cuts a stream of delimited rows into pieces of chunksize rows, and separately checks a byte
 * stream for UTF-8. Each feed() adds to buf_; process() has scanLine() find the complete lines,
 * and record() keeps one as the header, drops it for its field count or hands it to emit(). Plain
 * comma rows are not copied there but gathered as a span of buf_, which must be written before
 * buf_ changes. A line that more input could alter stays in buf_, so finish() has to follow the
 * last feed(). Utf8Check shares no state with Splitter.
 */
#include "mycore/csvsplitter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace csvsplit {
namespace {

enum class Scan { Record, Blank, NeedMore, EofInQuote };

struct Rec {
    const char* content_end = nullptr;  // before the line break
    const char* next = nullptr;         // after the line break
    long long fields = 0;
};

bool isBlankChar(char c, char sep) {
    return (c == ' ' || c == '\t') && c != sep;
}

// One line (a record or a blank line) starting at p. NeedMore when the bytes
// up to end do not decide it and more input may come.
Scan scanLine(const char* p, const char* end, bool eof, char sep, Rec& r) {
    const char* q = p;
    while (q < end && isBlankChar(*q, sep)) ++q;
    if (q == end) {
        if (!eof) return Scan::NeedMore;
        r.next = end;
        return Scan::Blank;
    }
    if (*q == '\n') {
        r.next = q + 1;
        return Scan::Blank;
    }
    if (*q == '\r') {
        // A "\r" as the last byte so far may be half of "\r\n"; taken alone, the "\n" of the next
        // block would count as a blank line and shift the line numbers in messages.
        if (q + 1 == end && !eof) return Scan::NeedMore;
        r.next = q + 1 + (q + 1 < end && q[1] == '\n');
        return Scan::Blank;
    }
    // A record. Blanks before q already belong to its first field, so a quote
    // after them is an ordinary character.
    enum { Start, Field, Quoted, QuoteInQuoted } st = q == p ? Start : Field;
    // Separators plus one: a,,b gives 3, since an empty field goes from Start straight back to
    // Start.
    long long fields = 1;
    const char* c = q;
    for (; c < end; ++c) {
        const char ch = *c;
        switch (st) {
            case Start:
                if (ch == '"') {
                    st = Quoted;
                    break;
                }
                [[fallthrough]];
            case Field:
                if (ch == sep) {
                    ++fields;
                    st = Start;
                } else if (ch == '\n' || ch == '\r') {
                    goto line_end;
                } else {
                    st = Field;
                }
                break;
            case Quoted: {
                // Jump to the next quote.
                const void* qq = std::memchr(c, '"', static_cast<std::size_t>(end - c));
                if (!qq) {
                    // No further quote in the bytes at hand: the loop's ++c then lands on end with
                    // st still Quoted, which the checks after the loop rely on.
                    c = end - 1;
                    break;
                }
                c = static_cast<const char*>(qq);
                st = QuoteInQuoted;
                break;
            }
            case QuoteInQuoted:
                if (ch == '"') {
                    st = Quoted;
                } else if (ch == sep) {
                    ++fields;
                    st = Start;
                } else if (ch == '\n' || ch == '\r') {
                    goto line_end;
                } else {
                    st = Field;
                }
                break;
        }
    }
    // No line break was found. Before the end of input the record may go on in the next block, and
    // it is then scanned again from its first byte; at the end, a last line without a line break
    // still counts.
    if (!eof) return Scan::NeedMore;
    if (st == Quoted) return Scan::EofInQuote;
    r.content_end = end;
    r.next = end;
    r.fields = fields;
    return Scan::Record;
line_end:
    if (*c == '\r') {
        if (c + 1 == end && !eof) return Scan::NeedMore;
        r.next = c + 1 + (c + 1 < end && c[1] == '\n');
    } else {
        r.next = c + 1;
    }
    r.content_end = c;
    r.fields = fields;
    return Scan::Record;
}

// A field's value written for "," as separator.
void putField(const std::string& value, bool quoted, std::string& out) {
    // A field that came quoted stays quoted, even where its content does not need it. With ";" as
    // separator, "x;y";1,5 becomes "x;y","1,5".
    bool needs = quoted || value.find_first_of(",\"\r\n") != std::string::npos;
    if (!needs) {
        out += value;
        return;
    }
    out += '"';
    for (char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

Splitter::Splitter(const Options& options, PieceSink& sink, std::function<void(const std::string&)> warn)
    : o_(options), sink_(sink), warn_(std::move(warn)) {
    // emit() closes a piece when its row count equals chunksize, a test that a value below 1 would
    // never meet.
    if (o_.chunksize < 1) throw ParseError("'chunksize' must be an integer >=1");
    if (o_.sep == '"' || o_.sep == '\n' || o_.sep == '\r')
        throw ParseError("the separator cannot be a quote or a line break");
}

void Splitter::feed(const char* data, std::size_t n) {
    buf_.append(data, n);
    process(false);
}

void Splitter::finish() {
    process(true);
    if (piece_open_) {
        sink_.end();
        piece_open_ = false;
        return;
    }
    // The last row filled its piece exactly: 4 rows with a chunksize of 2 end with pieces 1 and 2
    // closed and no empty third.
    if (pieces_ > 0) return;
    if (!header_done_ && !first_done_) throw ParseError("No columns to parse from file");
    // A header and no rows: one piece holding the header.
    openPiece();
    sink_.end();
    piece_open_ = false;
}

void Splitter::process(bool eof) {
    std::size_t pos = 0;
    if (!bom_checked_) {
        // The mark is three bytes long, so fewer cannot settle the question before the end of
        // input.
        if (buf_.size() < 3 && !eof) return;
        bom_checked_ = true;
        if (o_.strip_utf8_bom && buf_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    }
    const char* base = buf_.data();
    const char* p = base + pos;
    const char* end = base + buf_.size();
    while (p < end) {
        Rec r;
        const Scan s = scanLine(p, end, eof, o_.sep, r);
        if (s == Scan::NeedMore) break;
        if (s == Scan::EofInQuote) {
            flushSpan();
            throw ParseError("Error tokenizing data. C error: EOF inside string starting at row " +
                             std::to_string(line_));
        }
        if (s == Scan::Record) record(p, r.content_end, r.next, r.fields);
        ++line_;
        p = r.next;
    }
    // The span points into buf_, and both the erase below and the append of the next feed() would
    // invalidate it.
    flushSpan();
    buf_.erase(0, static_cast<std::size_t>(p - base));
}

void Splitter::record(const char* b, const char* content_end, const char* next, long long fields) {
    if (o_.header && !header_done_) {
        header_fields_ = fields;
        render(b, content_end, header_line_);
        header_done_ = true;
        return;
    }
    if (!first_done_) {
        first_done_ = true;
        // Fixed here for the whole input: header a,b and a first row of 3 fields give 3; header
        // a,b,c and a first row of 2 also give 3. Shorter rows pass, longer ones are bad.
        expected_ = o_.header ? std::max(header_fields_, fields) : fields;
        if (!o_.header) {
            header_line_.clear();
            for (long long i = 0; i < expected_; ++i) {
                if (i) header_line_ += ',';
                header_line_ += std::to_string(i);
            }
        }
    } else if (fields > expected_) {
        ++bad_;
        // process() raises line_ only after this call, so the number counted from 1 is line_ + 1.
        const std::string n = std::to_string(line_ + 1), e = std::to_string(expected_), f = std::to_string(fields);
        if (o_.bad_lines == BadLines::Error) {
            flushSpan();
            throw ParseError("Error tokenizing data. C error: Expected " + e + " fields in line " + n + ", saw " + f +
                             "\n");
        }
        if (o_.bad_lines == BadLines::Warn && warn_)
            warn_("Skipping line " + n + ": expected " + e + " fields, saw " + f);
        flushSpan();
        return;
    }
    emit(b, content_end, next, fields);
}

void Splitter::openPiece() {
    flushSpan();
    sink_.begin(++pieces_);
    if (!o_.piece_prefix.empty()) sink_.write(o_.piece_prefix.data(), o_.piece_prefix.size());
    sink_.write(header_line_.data(), header_line_.size());
    sink_.write(o_.line_end.data(), o_.line_end.size());
    piece_open_ = true;
    rows_in_piece_ = 0;
}

void Splitter::emit(const char* b, const char* content_end, const char* next, long long fields) {
    if (!piece_open_) openPiece();
    // Rows longer than the header line make the reader take their leading
    // fields as row labels. Each piece says so in its first row, as the
    // source does: a shorter first row gets its missing (empty) fields.
    const long long pad = o_.header && rows_in_piece_ == 0 && expected_ > header_fields_ ? expected_ - fields : 0;
    if (pad > 0) {
        render(b, content_end, scratch_);
        scratch_.append(static_cast<std::size_t>(pad), ',');
        scratch_ += o_.line_end;
        flushSpan();
        sink_.write(scratch_.data(), scratch_.size());
    } else if (o_.sep == ',') {
        // Only a row whose own line break is already the one asked for can join a span. A last row
        // without a line break has next == content_end and so goes the other way, where line_end
        // is added.
        const bool plain = next == content_end + 1 && *content_end == '\n' && o_.line_end == "\n";
        if (plain) {
            // A row that does not start where the span ends, for instance after a skipped blank
            // line, begins a new span.
            if (span_e_ != b) {
                flushSpan();
                span_b_ = b;
            }
            span_e_ = next;
        } else {
            flushSpan();
            sink_.write(b, static_cast<std::size_t>(content_end - b));
            sink_.write(o_.line_end.data(), o_.line_end.size());
        }
    } else {
        render(b, content_end, scratch_);
        scratch_ += o_.line_end;
        sink_.write(scratch_.data(), scratch_.size());
    }
    ++rows_;
    if (++rows_in_piece_ == o_.chunksize) {
        flushSpan();
        sink_.end();
        piece_open_ = false;
    }
}

void Splitter::flushSpan() {
    if (span_b_ && span_e_ > span_b_) sink_.write(span_b_, static_cast<std::size_t>(span_e_ - span_b_));
    span_b_ = span_e_ = nullptr;
}

// The record's fields, separated by ",".
void Splitter::render(const char* b, const char* e, std::string& out) const {
    out.clear();
    if (o_.sep == ',') {
        out.assign(b, e);
        return;
    }
    // Must split fields exactly as scanLine() does, or the field counts already checked would not
    // fit the text written. Leading blanks need no special start here: a blank moves Start to
    // Field, so a quote after it is ordinary.
    enum { Start, Field, Quoted, QuoteInQuoted } st = Start;
    std::string value;
    bool quoted = false;
    // A separator outside quotes: the field read so far is written, the next starts.
    auto nextField = [&] {
        putField(value, quoted, out);
        out += ',';
        value.clear();
        quoted = false;
        st = Start;
    };
    for (const char* c = b; c < e; ++c) {
        const char ch = *c;
        switch (st) {
            case Start:
                if (ch == '"') {
                    st = Quoted;
                    quoted = true;
                    break;
                }
                [[fallthrough]];
            case Field:
                if (ch == o_.sep) {
                    nextField();
                } else {
                    value += ch;
                    st = Field;
                }
                break;
            case Quoted:
                if (ch == '"')
                    st = QuoteInQuoted;
                else
                    value += ch;
                break;
            case QuoteInQuoted:
                if (ch == '"') {
                    value += '"';
                    st = Quoted;
                } else if (ch == o_.sep) {
                    nextField();
                } else {
                    // Text after a closing quote joins the value: "ab"c is read as abc and written
                    // as "abc".
                    value += ch;
                    st = Field;
                }
                break;
        }
    }
    putField(value, quoted, out);
}

// ---- Utf8Check ----

namespace {

// Length of the sequence a lead byte starts (0: not a lead byte), and the
// range its second byte must lie in.
int seqLength(unsigned char b, unsigned char& lo, unsigned char& hi) {
    lo = 0x80;
    hi = 0xBF;
    if (b < 0x80) return 1;
    // Covers the continuation bytes 0x80 to 0xBF and also 0xC0 and 0xC1, which could only start
    // overlong forms.
    if (b < 0xC2) return 0;
    if (b < 0xE0) return 2;
    if (b < 0xF0) {
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;  // no surrogates
        return 3;
    }
    if (b < 0xF5) {
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
        return 4;
    }
    return 0;
}

}  // namespace

// Callers pass the byte that starts the sequence and its position, even when a later byte is the
// wrong one.
void Utf8Check::fail(unsigned char byte, unsigned long long at, const char* why) const {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02x", byte);
    throw ParseError(std::string("'utf-8' codec can't decode byte ") + hex + " in position " + std::to_string(at) +
                     ": " + why);
}

void Utf8Check::feed(const char* data, std::size_t n) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    std::size_t i = 0;
    // A sequence left open by the previous block.
    while (npending_ > 0 && i < n) {
        // With E2 82 at the end of one block and AC at the start of the next, AC becomes the third
        // byte, npending_ reaches len 3 and the sequence closes.
        pending_[npending_++] = p[i++];
        unsigned char lo, hi;
        const int len = seqLength(pending_[0], lo, hi);
        const unsigned char c = pending_[npending_ - 1];
        const bool ok = npending_ == 2 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
        if (!ok) fail(pending_[0], pending_at_, "invalid continuation byte");
        if (static_cast<int>(npending_) == len) npending_ = 0;
    }
    while (i < n) {
        // Plain ASCII, eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            // A set high bit in one of the eight bytes means non-ASCII; the loop below then steps
            // singly before trying eight again.
            if (w & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= n) break;
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        unsigned char lo, hi;
        const int len = seqLength(b, lo, hi);
        if (len == 0) fail(b, offset_ + i, "invalid start byte");
        std::size_t k = 1;
        // Checks as many bytes as the block holds, so a wrong one is reported without waiting for
        // the next block.
        for (; k < static_cast<std::size_t>(len) && i + k < n; ++k) {
            const unsigned char c = p[i + k];
            const bool ok = k == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
            if (!ok) fail(b, offset_ + i, "invalid continuation byte");
        }
        if (k < static_cast<std::size_t>(len)) {
            // Continues in the next block.
            npending_ = k;
            pending_at_ = offset_ + i;
            std::memcpy(pending_, p + i, k);
            break;
        }
        i += static_cast<std::size_t>(len);
    }
    offset_ += n;
}

void Utf8Check::finish() {
    if (npending_ > 0) fail(pending_[0], pending_at_, "unexpected end of data");
}

}  // namespace csvsplit
