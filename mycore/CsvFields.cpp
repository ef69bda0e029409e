/*
 * Turns the text fields of DuckDB chunks into numpy columns in two passes. KindCounts first
 * tallies how fields read as flags, whole numbers or other numbers, and settles one Kind per
 * column or gives a reason why none can be chosen. FieldColumns then takes those kinds and
 * converts chunks on worker lanes, while the thread that calls add() places finished batches in
 * the order they came. Both passes judge a field by the same wholeOf, numberOf and flagOf, and a
 * field that contradicts its column's kind sets outcome_, which ends the conversion for good. The
 * calls run add() per chunk, then end(), then kinds() if wanted, and finish() last.
 */
#include "mycore/CsvFields.h"

#include <algorithm>
#include <charconv>
#include <atomic>
#include <exception>
#include <latch>
#include <limits>
#include <mutex>

namespace csvfields {
namespace {

// The blanks pandas allows around a number.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Setting bit 0x20 lowers an ASCII capital, so `lower` must consist of lower-case letters only:
// "INF" matches "inf".
bool equalsIgnoringCase(std::string_view s, std::string_view lower) {
    if (s.size() != lower.size()) return false;
    for (size_t i = 0; i < s.size(); ++i)
        if ((s[i] | 0x20) != lower[i]) return false;
    return true;
}

// FlagObject is stored as "bool" too: its gaps are kept in a separate mask, not in the values.
const char* dtypeOf(Kind k) {
    switch (k) {
        case Kind::Whole: return "int64";
        case Kind::Number: return "float64";
        case Kind::Flag:
        case Kind::FlagObject: return "bool";
        case Kind::Text: return "object";
    }
    return "object";
}

// The field of row `r`, or nullopt-like false when DuckDB has none (empty).
bool fieldAt(const DuckChunk& chunk, idx_t c, idx_t r, std::string_view& out) {
    // A null validity mask means that the whole column is present. Otherwise each row has one bit
    // in 64-bit words: row 70 is bit 6 of word 1.
    const uint64_t* validity = chunk.validity(c);
    if (validity && !((validity[r >> 6] >> (r & 63)) & 1)) return false;
    // The pointer must lead to the element inside the chunk, not to a copy, because DuckDB keeps
    // short strings inline in duckdb_string_t. The view handed out therefore lives only as long as
    // the chunk.
    auto* d = const_cast<duckdb_string_t*>(chunk.data<duckdb_string_t>(c)) + r;
    out = std::string_view(duckdb_string_t_data(d), duckdb_string_t_length(*d));
    return true;
}

}  // namespace

MissingWords::MissingWords(const py::handle& words) {
    for (py::handle w : words) {
        const std::string word = w.cast<std::string>();
        // The table is indexed by word length, so a word of 3 bytes needs 4 entries. An empty word
        // lands in entry 0 and leaves first_ untouched.
        if (word.size() >= byLength_.size()) byLength_.resize(word.size() + 1);
        byLength_[word.size()].push_back(word);
        if (!word.empty()) first_[static_cast<unsigned char>(word[0])] = true;
    }
}

// Reads an optional sign and decimal digits between blanks. `out` is written only for Whole::Yes;
// a blank field, a lone sign or a blank after the sign gives No.
Whole wholeOf(std::string_view s, int64_t& out) {
    size_t i = 0, n = s.size();
    while (i < n && isBlank(s[i])) ++i;
    while (n > i && isBlank(s[n - 1])) --n;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == n) return Whole::No;
    uint64_t v = 0;
    bool over = false;
    for (; i < n; ++i) {
        const char c = s[i];
        if (c < '0' || c > '9') return Whole::No;
        const auto d = static_cast<uint64_t>(c - '0');
        // Tests whether v * 10 + d would pass UINT64_MAX before computing it. The scan goes on
        // after an overflow, so that a later letter still makes the field No rather than TooLarge.
        if (v > (UINT64_MAX - d) / 10) over = true;
        else v = v * 10 + d;
    }
    // The negative range reaches one further: "-9223372036854775808" is Yes, the same digits
    // without the sign are TooLarge.
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    if (over || v > limit) return Whole::TooLarge;
    // Negating in unsigned arithmetic keeps the lowest int64 free of signed overflow.
    out = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
    return Whole::Yes;
}

// Sorts a field into not a number, a number whose reading is settled here (Safe, value in `out`),
// and a number that is well formed but left undecided (Unsafe).
Number numberOf(std::string_view s, double& out) {
    {
        std::string_view w = s;
        bool negative = false;
        if (!w.empty() && (w[0] == '+' || w[0] == '-')) {
            negative = w[0] == '-';
            w.remove_prefix(1);
        }
        // The infinity words are compared before blanks are trimmed, so " inf" is not matched here
        // and ends as No for want of digits.
        if (equalsIgnoringCase(w, "inf") || equalsIgnoringCase(w, "infinity")) {
            out = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
            return Number::Safe;
        }
    }
    size_t i = 0, n = s.size();
    while (i < n && isBlank(s[i])) ++i;
    while (n > i && isBlank(s[n - 1])) --n;
    const size_t start = i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    const size_t intStart = i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
    const size_t intDigits = i - intStart;
    size_t fracDigits = 0;
    bool point = false;
    if (i < n && s[i] == '.') {
        point = true;
        ++i;
        const size_t f = i;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
        fracDigits = i - f;
    }
    // One side of the point may be empty: "5." and ".5" pass, "." and a lone sign do not.
    if (intDigits == 0 && fracDigits == 0) return Number::No;
    bool exponent = false;
    size_t expDigits = 0, expStart = 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        exponent = true;
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        expStart = i;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
        expDigits = i - expStart;
        if (expDigits == 0) return Number::No;
    }
    if (i != n) return Number::No;
    bool safe;
    if (!exponent) {
        // Leading and trailing zeros count as digits here: "0.10" has three, and a field of 16
        // digits is Unsafe whatever its value.
        safe = intDigits + fracDigits <= 15;
    } else {
        // one digit, up to 14 decimals, an exponent of 0..8 (one leading zero allowed)
        const bool oneDigit = intDigits == 1 && fracDigits <= 14 && (point || fracDigits == 0);
        // The sign of the exponent was skipped before expStart, so "1.5e3", "1.5e-3" and "1.5e08"
        // are all small, while "1e9" and "1e008" are not.
        const bool smallExp = (expDigits == 1 && s[expStart] <= '8') ||
                              (expDigits == 2 && s[expStart] == '0' && s[expStart + 1] <= '8');
        safe = oneDigit && smallExp;
    }
    if (!safe) return Number::Unsafe;
    // correctly rounded, as DuckDB's and pandas' readers round these forms
    const char* from = s.data() + start;
    // std::from_chars accepts a leading minus but no plus.
    if (*from == '+') ++from;
    const auto r = std::from_chars(from, s.data() + n, out);
    if (r.ec != std::errc() || r.ptr != s.data() + n) return Number::Unsafe;
    return Number::Safe;
}

// Just these six spellings count, without trimming: "tRUE" and " true" give -1.
int flagOf(std::string_view s) {
    if (s == "True" || s == "TRUE" || s == "true") return 1;
    if (s == "False" || s == "FALSE" || s == "false") return 0;
    return -1;
}

// ------------------------------------------------------------ KindCounts

void KindCounts::add(const DuckChunk& chunk, int64_t limit) {
    // A negative limit counts as 0 before the cast to the unsigned idx_t, where it would otherwise
    // become a huge row count.
    const idx_t size = std::min<idx_t>(chunk.size(), static_cast<idx_t>(std::max<int64_t>(limit, 0)));
    for (size_t c = 0; c < columns_.size(); ++c) {
        Counts& k = columns_[c];
        for (idx_t r = 0; r < size; ++r) {
            std::string_view s;
            if (!fieldAt(chunk, c, r, s)) continue;
            // Missing words still count towards the bytes, with one more per field; fields DuckDB
            // reports as absent do not.
            bytes_ += static_cast<double>(s.size()) + 1;
            if (missing_.has(s)) continue;
            ++k.values;
            if (flagOf(s) >= 0) {
                ++k.flags;
                continue;
            }
            int64_t w;
            // Both tests run on the same field because the tallies overlap: "12" is whole and
            // safe, while a whole number of 16 digits is whole and unsafe. kinds() needs both,
            // since gaps decide which tally it uses.
            const Whole whole = wholeOf(s, w);
            if (whole == Whole::Yes) ++k.whole;
            else if (whole == Whole::TooLarge) ++k.tooLarge;
            double d;
            const Number number = numberOf(s, d);
            if (number == Number::Safe) ++k.safe;
            else if (number == Number::Unsafe) ++k.unsafe;
        }
    }
    rows_ += static_cast<int64_t>(size);
}

// An empty result means refusal, with the reason in `why`. The branches go from the narrowest kind
// to the widest, so their order matters.
std::vector<Kind> KindCounts::kinds(bool& numbersInText, std::string& why) const {
    numbersInText = false;
    if (rows_ == 0) {
        why = "no rows";
        return {};
    }
    std::vector<Kind> out;
    for (const Counts& k : columns_) {
        const int64_t numbers = k.safe + k.unsafe;
        // With nothing but gaps, the column becomes float64, filled with NaN.
        if (k.values == 0) {
            out.push_back(Kind::Number);
        } else if (k.flags == k.values) {
            out.push_back(k.values == rows_ ? Kind::Flag : Kind::FlagObject);
        } else if (k.whole + k.tooLarge == k.values && k.values == rows_) {
            if (k.tooLarge > 0) {
                why = "whole numbers beyond int64";
                return {};
            }
            out.push_back(Kind::Whole);
        } else if (numbers == k.values) {
            if (k.unsafe > 0) {
                why = "numbers with more than 15 significant digits or large exponents";
                return {};
            }
            out.push_back(Kind::Number);
        } else {
            out.push_back(Kind::Text);
            // Remembers that a text column also holds numbers or flags, such as "1" beside "abc".
            // FieldColumns takes this and then skips its own check for them.
            numbersInText = numbersInText || numbers > 0 || k.flags > 0;
        }
    }
    return out;
}

// ------------------------------------------------------------ FieldColumns

namespace {

// Worker threads for a file's columns: a few columns share a lane.
constexpr size_t kLanes = 8;
// Chunks handed over and not yet placed: enough that the workers do not wait
// for the interpreter's thread, few enough to hold little memory.
constexpr size_t kPending = 24;

using duckarrays::ChunkWork;
using duckarrays::TextIndex;
using duckarrays::TextPart;

}  // namespace

// gaps: of flag columns
struct FieldColumns::Batch : ChunkWork {
    using ChunkWork::ChunkWork;
    // Atomic because columns of one batch may be converted on several lanes at once, and any of
    // them may raise a flag.
    std::atomic<bool> broken{false}, numberInText{false}, nulInText{false};
};

FieldColumns::FieldColumns(const std::vector<Kind>& kinds, int64_t capacity, const MissingWords& missing,
                           bool numbersInText)
    : missing_(missing), numbersInText_(numbersInText), capacity_(std::max<int64_t>(capacity, 1)), columns_(kinds.size()) {
    py::module_ np = py::module_::import("numpy");
    nan_ = py::float_(std::numeric_limits<double>::quiet_NaN());
    for (size_t i = 0; i < kinds.size(); ++i) {
        Column& c = columns_[i];
        c.kind = kinds[i];
        // np.empty leaves the memory unset, so convert() has to write each row of a chunk, gaps
        // included.
        c.values = c.kind == Kind::Text ? duckarrays::objectArray(capacity_)
                                        : py::array(np.attr("empty")(capacity_, py::arg("dtype") = dtypeOf(c.kind)));
        c.data = static_cast<char*>(c.values.mutable_data());
        if (c.kind == Kind::Text) c.objects = std::make_unique<duckarrays::TextObjects>(nan_);
    }
    laneColumns_ = duckarrays::spreadColumns(columns_.size(), kLanes);
    workers_ = std::make_unique<LaneWorkers>(laneColumns_.size());
}

FieldColumns::~FieldColumns() {
    // the workers finish what they were given before the arrays go
    workers_.reset();
    pending_.clear();
}

// Runs on a worker lane, so it writes through raw pointers and the batch and creates no Python
// object. Each batch owns the rows from b.at on, which keeps batches apart. An early return leaves
// rows unwritten; placeOldest() sees the flag and does not use them.
void FieldColumns::convert(Batch& b, size_t c) {
    Column& col = columns_[c];
    const DuckChunk& chunk = *b.chunk;
    const int64_t size = static_cast<int64_t>(chunk.size());
    switch (col.kind) {
        case Kind::Whole: {
            auto* out = reinterpret_cast<int64_t*>(col.data) + b.at;
            for (int64_t r = 0; r < size; ++r) {
                std::string_view s;
                int64_t v = 0;
                // A gap breaks the column just as a malformed or too large number does, because
                // int64 cannot express it.
                if (!fieldAt(chunk, c, static_cast<idx_t>(r), s) || missing_.has(s) || wholeOf(s, v) != Whole::Yes) {
                    b.broken = true;
                    return;
                }
                out[r] = v;
            }
            return;
        }
        case Kind::Number: {
            auto* out = reinterpret_cast<double*>(col.data) + b.at;
            for (int64_t r = 0; r < size; ++r) {
                std::string_view s;
                double v = std::numeric_limits<double>::quiet_NaN();
                // For a gap the condition stops before numberOf, so v stays NaN and is stored as
                // the missing value.
                if (fieldAt(chunk, c, static_cast<idx_t>(r), s) && !missing_.has(s) && numberOf(s, v) != Number::Safe) {
                    b.broken = true;
                    return;
                }
                out[r] = v;
            }
            return;
        }
        case Kind::Flag:
        case Kind::FlagObject: {
            auto* out = reinterpret_cast<bool*>(col.data) + b.at;
            for (int64_t r = 0; r < size; ++r) {
                std::string_view s;
                bool v = false;
                if (fieldAt(chunk, c, static_cast<idx_t>(r), s) && !missing_.has(s)) {
                    const int f = flagOf(s);
                    if (f < 0) {
                        b.broken = true;
                        return;
                    }
                    v = f == 1;
                } else {
                    // The gap is noted by its row within the chunk; placeOldest() adds b->at. The
                    // value under it is written as false.
                    b.gaps[c].push_back(static_cast<int32_t>(r));
                }
                out[r] = v;
            }
            return;
        }
        case Kind::Text: {
            TextPart& part = b.texts[c];
            part.numbers.resize(static_cast<size_t>(size));
            for (int64_t r = 0; r < size; ++r) {
                std::string_view s;
                if (!fieldAt(chunk, c, static_cast<idx_t>(r), s) || missing_.has(s)) {
                    part.numbers[r] = TextIndex::kMissing;
                    continue;
                }
                if (s.find('\r') != std::string_view::npos) {
                    // line breaks inside quotes as the text stream gives them
                    std::string t;
                    // "a\r\nb" and "a\rb" both become "a\nb".
                    t.reserve(s.size());
                    for (size_t i = 0; i < s.size(); ++i) {
                        if (s[i] == '\r') {
                            t += '\n';
                            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
                        } else {
                            t += s[i];
                        }
                    }
                    // s is only a view, so the rewritten text is kept in the part until it is
                    // placed.
                    part.own.push_back(std::move(t));
                    s = part.own.back();
                }
                bool added = false;
                const int32_t n = col.index.number(s, added);
                // Texts the index already knows skip the checks below, so repeated values cost
                // only the lookup.
                if (added || n == TextIndex::kFresh) {
                    // a text is told apart from numbers once, when first seen
                    double ignored;
                    if (!numbersInText_ && (flagOf(s) >= 0 || numberOf(s, ignored) != Number::No)) {
                        b.numberInText = true;
                        return;
                    }
                    if (s.find('\0') != std::string_view::npos) {
                        b.nulInText = true;
                        return;
                    }
                    (added ? part.added : part.fresh).push_back(s);
                }
                part.numbers[r] = n;
            }
            return;
        }
    }
}

FieldColumns::Outcome FieldColumns::add(std::unique_ptr<DuckChunk> chunk) {
    // The first failure sticks: later chunks are dropped and the same outcome is returned.
    if (outcome_ != Outcome::Kept) return outcome_;
    const int64_t size = static_cast<int64_t>(chunk->size());
    if (submitted_ + size > capacity_) {
        // the arrays move when they grow: no worker may be writing then
        if (drain() != Outcome::Kept) return outcome_;
        grow(submitted_ + size);
    }
    auto batch = std::make_unique<Batch>(std::move(chunk), submitted_, columns_.size(),
                                         static_cast<ptrdiff_t>(laneColumns_.size()));
    Batch* b = batch.get();
    pending_.push_back(std::move(batch));
    submitted_ += size;
    // submitted_ already counts this chunk, while rows_ follows only when the batch is placed.
    b->post(*workers_, laneColumns_, [this, b](size_t c) { convert(*b, c); });
    // This bounds the memory held: with a 25th batch pending, the caller waits for the oldest one.
    while (pending_.size() > kPending)
        if (placeOldest() != Outcome::Kept) return outcome_;
    return Outcome::Kept;
}

FieldColumns::Outcome FieldColumns::placeOldest() {
    std::unique_ptr<Batch> b = std::move(pending_.front());
    pending_.pop_front();
    // The flags, gaps and texts of the batch may be read only once its lanes are done.
    b->wait();
    if (b->broken) return outcome_ = Outcome::KindBroken;
    if (b->numberInText) return outcome_ = Outcome::NumberInText;
    if (b->nulInText) return outcome_ = Outcome::NulInText;
    for (size_t c = 0; c < columns_.size(); ++c) {
        Column& col = columns_[c];
        for (int32_t r : b->gaps[c]) col.markMissing(b->at + r, capacity_);
        if (col.kind == Kind::Text) col.objects->place(b->texts[c], reinterpret_cast<PyObject**>(col.data), b->at);
    }
    rows_ = b->at + static_cast<int64_t>(b->chunk->size());
    return Outcome::Kept;
}

FieldColumns::Outcome FieldColumns::drain() {
    while (!pending_.empty() && outcome_ == Outcome::Kept) placeOldest();
    return outcome_;
}

FieldColumns::Outcome FieldColumns::end() {
    if (outcome_ != Outcome::Kept) return outcome_;
    return drain();
}

// Flag columns are judged by the gaps actually met, not by the kind given at the start, so a Flag
// may come back as FlagObject and the reverse. Call it before finish(), which clears the columns.
std::vector<Kind> FieldColumns::kinds() const {
    std::vector<Kind> out;
    for (const Column& c : columns_) {
        Kind k = c.kind;
        if (k == Kind::Flag || k == Kind::FlagObject) k = c.gaps ? Kind::FlagObject : Kind::Flag;
        out.push_back(k);
    }
    return out;
}

// Requires that end() answered Kept, since batches still pending are not placed here and rows_
// would not count them. Each column gives a tuple of name ("c0", "c1", ...), dtype, values and the
// gap mask or None.
py::list FieldColumns::finish() {
    workers_.reset();
    py::list out;
    for (size_t i = 0; i < columns_.size(); ++i) {
        Column& c = columns_[i];
        c.finish(rows_, capacity_, c.kind == Kind::Text);
        out.append(py::make_tuple("c" + std::to_string(i), dtypeOf(c.kind), c.values,
                                  c.gaps ? py::object(c.missing) : py::object(py::none())));
    }
    columns_.clear();
    return out;
}

void FieldColumns::grow(int64_t need) {
    // Grows by at least half, so that many small chunks do not each move the arrays: from 1000, a
    // need of 1010 gives 1500 and a need of 4000 gives 4000.
    const int64_t to = std::max(need, capacity_ + capacity_ / 2);
    for (Column& c : columns_) c.resize(to);
    capacity_ = to;
}

}  // namespace csvfields
