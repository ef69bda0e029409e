// The streaming splitter gives the same pieces however its input is cut into
// blocks: a quoted field, a CR LF pair, a byte-order mark or a row may be split
// across blocks anywhere.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mycore/csvsplitter.h"
#include "myutil/pyhost.h"

namespace {

// Keeps each piece as one string: begin opens a new entry and write appends to the last one, so a
// begin must come before the first write.
struct Collect : csvsplit::PieceSink {
    std::vector<std::string> pieces;
    void begin(long long k) override {
        // Piece numbers start at 1 and rise without gaps. The first begin finds no pieces, so it
        // must carry 1.
        EXPECT_EQ(k, static_cast<long long>(pieces.size()) + 1);
        pieces.emplace_back();
    }
    void write(const char* data, std::size_t n) override { pieces.back().append(data, n); }
    void end() override {}
};

// What one run can be judged by. Equality takes in the warnings, their order and the error text,
// so two runs that fail must also have given the same pieces before failing.
struct Outcome {
    std::vector<std::string> pieces;
    std::vector<std::string> warnings;
    std::string error;
    bool operator==(const Outcome& o) const { return pieces == o.pieces && warnings == o.warnings && error == o.error; }
};

// Feeds the input in blocks of the given size, then finishes. The size must not be 0, or the loop
// over a non-empty input would not advance. Ten bytes in blocks of 3 go in as 3, 3, 3 and 1; an
// empty input reaches only finish.
Outcome run(const std::string& input, const csvsplit::Options& o, std::size_t block) {
    Collect sink;
    Outcome out;
    csvsplit::Splitter s(o, sink, [&](const std::string& m) { out.warnings.push_back(m); });
    try {
        for (std::size_t at = 0; at < input.size(); at += block)
            s.feed(input.data() + at, std::min(block, input.size() - at));
        s.finish();
    } catch (const csvsplit::ParseError& e) {
        out.error = e.what();
    }
    // Copied after the catch as well, so what was written before a parse error is compared too.
    out.pieces = sink.pieces;
    return out;
}

TEST(SplitterBlocks, PiecesDoNotDependOnHowTheInputIsCut) {
    const std::vector<std::string> atoms = {"a",
                                            "1",
                                            "2.5",
                                            " lead",
                                            "q\"in",
                                            "\"a,b\"",
                                            "\"multi\nline\"",
                                            "\"dq\"\"x\"",
                                            "\"cr\r\nlf\"",
                                            "\"\"",
                                            "\xE4\xB8\xAD\xE6\x96\x87",
                                            "\"a\"b",
                                            ""};
    // The plain line feed is listed twice, so it ends about half of the rows.
    const std::vector<std::string> ends = {"\n", "\n", "\r\n", "\r"};
    // A fixed seed draws the same texts on each run, so a round number in a failure message is
    // enough to find its input again. Adding or moving a pick changes every text after it.
    std::mt19937 rnd(7);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rnd() % n); };
    for (int round = 0; round < 300; ++round) {
        std::string text = pick(5) == 0 ? "\xEF\xBB\xBF" : "";
        const char sep = ",\t;"[pick(3)];
        const int cols = 1 + static_cast<int>(pick(4));
        const int rows = static_cast<int>(pick(25));
        for (int r = 0; r <= rows; ++r) {
            if (r && pick(10) == 0) {
                text += std::string(pick(2) ? "" : "  ") + ends[pick(ends.size())];
                continue;
            }
            // About one later row in six is given a change of -1, 0 or +1 fields, which brings the
            // bad-line setting into play. The lower bound of 1 matters for a one-column text,
            // where -1 would leave no field.
            const int n = std::max(1, cols + (r && pick(6) == 0 ? static_cast<int>(pick(3)) - 1 : 0));
            for (int c = 0; c < n; ++c) {
                if (c) text += sep;
                text += atoms[pick(atoms.size())];
            }
            text += ends[pick(ends.size())];
        }
        // There is at least a line ending to remove here. After a CR LF only the CR stays, so the
        // text may end in half a pair.
        if (pick(5) == 0) text.pop_back();
        if (pick(40) == 0) text += "\"open";

        csvsplit::Options o;
        o.sep = sep;
        o.header = pick(3) != 0;
        o.bad_lines = static_cast<csvsplit::BadLines>(pick(3));
        o.chunksize = 1 + static_cast<long long>(pick(6));
        o.strip_utf8_bom = true;
        // The block is longer than the text, so a single feed gives the answer that the cut inputs
        // must match.
        const Outcome whole = run(text, o, text.size() + 1);
        for (std::size_t block : {1u, 2u, 3u, 5u, 64u}) {
            EXPECT_TRUE(run(text, o, block) == whole) << "round " << round << ", blocks of " << block;
        }
    }
}

TEST(SplitterBlocks, RowsAreCopiedAsWrittenAndConvertedForOtherSeparators) {
    csvsplit::Options o;
    o.chunksize = 2;
    // One byte at a time, each CR arrives without its LF. The blank line makes no row, and with
    // two rows to a piece the third opens a second piece under a repeated header.
    Outcome out = run("id,text\r\n1,\"a,b\"\r\n2,\"x\ny\"\r\n\r\n3,  \"q\" \r\n", o, 1);
    EXPECT_EQ(out.pieces, (std::vector<std::string>{"id,text\n1,\"a,b\"\n2,\"x\ny\"\n", "id,text\n3,  \"q\" \n"}));
    // With another separator the fields are written again for commas: a,b gains quotes because it
    // now holds the separator, and q"in is quoted with its inner quote doubled.
    o.sep = ';';
    out = run("id;text\n1;a,b\n2;\"x;\"\"y\"\"\"\n3;q\"in\n", o, 3);
    EXPECT_EQ(out.pieces,
              (std::vector<std::string>{"id,text\n1,\"a,b\"\n2,\"x;\"\"y\"\"\"\n", "id,text\n3,\"q\"\"in\"\n"}));
    // The line ending asked for, and a byte-order mark at the start of every piece.
    o.sep = ',';
    o.line_end = "\r\n";
    o.piece_prefix = "\xEF\xBB\xBF";
    o.strip_utf8_bom = true;
    // Blocks of 2 cut the three-byte mark in the input. The literal is split after the mark
    // because a hex escape would otherwise take the letter a as one more digit.
    out =
        run("\xEF\xBB\xBF"
            "a\n1\n2\n3\n",
            o, 2);
    EXPECT_EQ(out.pieces, (std::vector<std::string>{"\xEF\xBB\xBF"
                                                    "a\r\n1\r\n2\r\n",
                                                    "\xEF\xBB\xBF"
                                                    "a\r\n3\r\n"}));
}

TEST(SplitterBlocks, Utf8CheckAcceptsWhatTheInterpretersDecoderAccepts) {
    // Valid text with bytes changed, cut and inserted, against str.decode.
    const std::string base = "ab\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 \xC3\xA9\xED\x9F\xBF\xEF\xBB\xBFz";
    const std::vector<unsigned char> odd = {0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xE0, 0xED, 0xA0,
                                            0xF0, 0xF4, 0x90, 0x8F, 0xF5, 0xFF, 0x9F, 0xA0};
    std::mt19937 rnd(11);
    py::object decode = py::module_::import("codecs").attr("decode");
    int rejected = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = base;
        // Counts down to and including 0, so a text gets one to three changes.
        for (int k = static_cast<int>(rnd() % 3); k >= 0; --k) {
            const std::size_t at = rnd() % (text.size() + 1);
            const unsigned char b = odd[rnd() % odd.size()];
            if (rnd() % 2 && at < text.size())
                text[at] = static_cast<char>(b);
            else
                text.insert(at, 1, static_cast<char>(b));
        }
        // The text is never empty here, as changes only replace or insert, so the modulo is
        // defined. The cut may fall inside a character, which only finish can tell from one that
        // continues in the next block.
        if (rnd() % 4 == 0) text.resize(rnd() % text.size());
        bool python = true;
        try {
            decode(py::bytes(text), "utf-8", "strict");
        } catch (const py::error_already_set&) {
            python = false;
        }
        for (std::size_t block : {1u, 3u, 1000u}) {
            csvsplit::Utf8Check check;
            bool ours = true;
            try {
                for (std::size_t at = 0; at < text.size(); at += block)
                    check.feed(text.data() + at, std::min(block, text.size() - at));
                check.finish();
            } catch (const csvsplit::ParseError&) {
                ours = false;
            }
            EXPECT_EQ(ours, python) << pyhost::repr(py::bytes(text)) << " in blocks of " << block;
        }
        rejected += !python;
    }
    // Makes sure the comparison is not run on valid text alone: more than a third of the 3000
    // rounds must be refused by the interpreter.
    EXPECT_GT(rejected, 1000);
}

}  // namespace
