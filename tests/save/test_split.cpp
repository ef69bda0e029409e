// Splitting a delimited text file: piece names and sizes, the registered first
// piece, the status, and failures that leave the folder and the registry as
// they were. The pieces are checked against the library's own chunked reader
// over many generated files (quotes, line breaks in quotes, blank lines, short
// and long lines, CR LF and CR line ends, byte-order marks, separators and
// encodings), for both ways the split works (streaming and through the reader).
#include "save_fixture.h"

namespace {

using savetest::names;

// Builds the options dict that SplitFile takes. The header flag becomes 0 (the first line holds
// the column names) or None (no such line), the two forms pandas expects. With the defaults, a
// test only names what it varies.
py::dict splitParams(long long chunksize, const std::string& encoding = "utf-8", const std::string& segment = ",",
                     bool header = true, const std::string& bad = "skip") {
    py::dict p;
    p["encoding"] = encoding;
    // Both arms are wrapped in py::object because a conditional expression needs one common type,
    // and an int and None have different ones.
    p["header"] = header ? py::object(py::int_(0)) : py::object(py::none());
    p["segment"] = segment;
    p["on_bad_lines"] = bad;
    p["chunksize"] = chunksize;
    return p;
}

// Fixture that adds Python helpers to the base fixture. The C++ tests hand values to them with
// bind, run them with pyExec and read results back with py, so all of these must share one Python
// namespace.
class Split : public SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        // check_pieces expects the row count divided by the piece size, rounded up: 25 rows at 10
        // give -(-25 // 10) = 3, and a file with only a header still gives 1. src[:-4] cuts
        // ".csv", so the sources must end in it. Cells are compared as text, so type guessing
        // cannot hide a changed value. Only a plain counting index is reset; when extra fields
        // turn a column into the index, its labels are data and are compared as they are.
        pyExec(R"PY(
import io, os, sys

def reference(path, sep, header, bad, enc):
    # The whole file as the library's reader reads it (texts kept as texts),
    # and its count of bad-line reports.
    err = io.StringIO()
    old = sys.stderr
    sys.stderr = err
    try:
        with open(path, 'r', encoding=enc) as f:
            whole = pd.read_csv(f, sep=sep, header=header, on_bad_lines=bad, dtype=str)
    finally:
        sys.stderr = old
    return whole, err.getvalue().count('Skipping line')

def quietly(fn, *args):
    # The reader's bad-line reports go nowhere.
    old = sys.stderr
    sys.stderr = io.StringIO()
    try:
        return fn(*args)
    finally:
        sys.stderr = old

def chunked(path, sep, header, bad, enc, cs):
    # The chunks of the library's chunked reader.
    with open(path, 'r', encoding=enc) as f:
        with pd.read_csv(f, sep=sep, header=header, on_bad_lines=bad, chunksize=cs) as reader:
            return list(reader)

def first_chunk(path, sep, header, bad, enc, cs):
    with open(path, 'r', encoding=enc) as f:
        return pd.read_csv(f, sep=sep, header=header, on_bad_lines=bad, nrows=cs)

def read_piece(path, enc, numbered, **kw):
    with open(path, 'r', encoding=enc) as f:
        frame = pd.read_csv(f, **kw)
    if numbered:
        frame.columns = range(len(frame.columns))
    return frame

def check_pieces(src, enc, numbered, whole, cs, count):
    # Piece k holds rows (k-1)*cs ... k*cs-1 of the whole file.
    expected = max(1, -(-len(whole) // cs))
    assert count == expected, f'{count} pieces, expected {expected}'
    for k in range(1, count + 1):
        piece = read_piece(src[:-4] + f'_split_{k}.csv', enc, numbered, dtype=str)
        part = whole.iloc[(k - 1) * cs:k * cs]
        if isinstance(whole.index, pd.RangeIndex):
            part = part.reset_index(drop=True)
        pd.testing.assert_frame_equal(piece, part, check_index_type=False, obj=f'piece {k}')

def same_as_chunk(piece, chunk):
    # A chunk keeps counting its row labels; a piece starts again from 0.
    if isinstance(chunk.index, pd.RangeIndex):
        chunk = chunk.reset_index(drop=True)
    pd.testing.assert_frame_equal(piece, chunk)
)PY");
    }
    PyResult split(const std::string& path, const py::dict& params) { return eng().SplitFile(path, params); }
};

// Each case splits the same 25 rows into pieces of 10, so the pieces hold 10, 10 and 5 rows, and
// the bytes of each piece, the full result dict and the registered frame are all checked.
TEST_F(Split, PiecesAreNamedFromTheSourceAndHoldChunksizeRows) {
    struct Case {
        std::string source;     // file name in the folder
        std::string firstName;  // name of the first piece
    };
    // The names pin down the rule: each lower-case ".csv" is taken out of the name, not just the
    // last, so "a.csv.old.csv" gives "a.old". A different extension or upper case stays in front
    // of "_split_".
    const std::vector<Case> cases = {
        {"sales.csv", "sales_split_1.csv"},         {"sales.txt", "sales.txt_split_1.csv"},
        {"SALES.CSV", "SALES.CSV_split_1.csv"},     {"a.csv.old.csv", "a.old_split_1.csv"},
        {"销售 数据.csv", "销售 数据_split_1.csv"},
    };
    std::string rows = "id,name\n";
    for (int i = 0; i < 25; ++i) rows += std::to_string(i) + ",n" + std::to_string(i) + "\n";
    for (const Case& c : cases) {
        testutil::TempDir dir;
        testutil::writeFile(dir.file(c.source), rows);
        PyResult r = split(dir.file(c.source), splitParams(10));
        ASSERT_EQ(pyresult::kind(r), "OK") << pyresult::status(r);
        const std::string first = dir.str() + "/" + c.firstName;
        // Cuts the five characters "1.csv", which leaves ".../sales_split_". The status puts a
        // placeholder word after this prefix, and the loop below puts the piece number there.
        const std::string prefix = first.substr(0, first.size() - 5);
        // Comparing the repr of the whole dict also catches an extra key, a missing key or a
        // changed key order.
        EXPECT_EQ(pyhost::repr(r),
                  pyhost::repr(py::dict(py::arg("result") = "OK",
                                        py::arg("status") = "切割文件操作成功，文件切割为3个文件，文件名为：" + prefix +
                                                            "序号.csv\n现打开的文件为第一个文件。\n警告行数为：0\n",
                                        py::arg("info") = first, py::arg("newfilename") = first)));
        // Four names are the source and three pieces, so a leftover temporary file would fail
        // here.
        EXPECT_EQ(names(dir.path()).size(), 4u) << c.source;
        for (int k = 1; k <= 3; ++k) {
            std::string expected = "id,name\n";
            // The last piece is short: for k = 3 the rows run from 20 up to min(25, 30), that is
            // 20 to 24.
            for (int i = (k - 1) * 10; i < std::min(25, k * 10); ++i)
                expected += std::to_string(i) + ",n" + std::to_string(i) + "\n";
            EXPECT_EQ(testutil::readFile(prefix + std::to_string(k) + ".csv"), expected) << c.source << " " << k;
        }
        // The first piece is registered as a frame.
        bind("first", get(first));
        expectFrameEqual("first", "pd.DataFrame({'id': range(10), 'name': [f'n{i}' for i in range(10)]})");
        // Starts the next case with an empty registry; the frames of this one are keyed by paths
        // in a folder that goes away with the loop body.
        eng().dataframe_dicts.clear();
    }
    // A bare file name: the pieces go to the working folder.
    testutil::TempDir dir;
    // Declared after dir, so it is destroyed first and the working folder is left before the
    // temporary folder goes.
    testutil::ScopedCwd cwd(dir.path());
    testutil::writeFile("bare.csv", rows);
    PyResult r = split("bare.csv", splitParams(100));
    // A source without a folder part gets "./" in front of the piece name, and that is the name
    // reported for the registered frame.
    EXPECT_EQ(pyresult::infoName(r), "./bare_split_1.csv");
    EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"bare.csv", "bare_split_1.csv"}));
}

// Compares whole pieces byte for byte, since the line ends, the repeated header and the missing
// byte-order mark would not show once the file is read back into a frame.
TEST_F(Split, EdgeSizesAndASourceWithoutHeader) {
    testutil::TempDir dir;
    struct Case {
        std::string text;
        long long chunksize;
        bool header;
        std::vector<std::string> pieces;
    };
    // A header alone still makes one piece. Without a header the pieces get a first line of column
    // numbers, "0,1,2", and that line does not count as a row. A last line without a line feed
    // gets one, and a blank line is dropped without using up a row of the piece.
    const std::vector<Case> cases = {
        // Fewer rows than a piece; exactly two pieces; only a header; no header line.
        {"a,b\n1,2\n3,4\n", 10, true, {"a,b\n1,2\n3,4\n"}},
        {"a,b\n1,2\n3,4\n5,6\n7,8\n", 2, true, {"a,b\n1,2\n3,4\n", "a,b\n5,6\n7,8\n"}},
        {"a,b\n", 5, true, {"a,b\n"}},
        {"1,2,3\n4,5,6\n7,8,9", 2, false, {"0,1,2\n1,2,3\n4,5,6\n", "0,1,2\n7,8,9\n"}},
        // CR LF and a byte-order mark: plain line feeds, no mark in the pieces.
        {"\xEF\xBB\xBF"
         "a,b\r\n1,2\r\n\r\n3,4\r\n",
         1,
         true,
         {"a,b\n1,2\n", "a,b\n3,4\n"}},
    };
    for (const Case& c : cases) {
        testutil::TempDir d;
        testutil::writeFile(d.file("s.csv"), c.text);
        PyResult r = split(d.file("s.csv"), splitParams(c.chunksize, "utf-8", ",", c.header));
        ASSERT_EQ(pyresult::kind(r), "OK") << pyresult::status(r);
        // One more than the pieces, for the source itself.
        EXPECT_EQ(names(d.path()).size(), c.pieces.size() + 1) << c.text;
        for (std::size_t k = 0; k < c.pieces.size(); ++k)
            EXPECT_EQ(testutil::readFile(d.file("s_split_" + std::to_string(k + 1) + ".csv")), c.pieces[k]) << c.text;
    }
    // Pieces of a file without header are registered with numbered columns.
    testutil::TempDir d;
    testutil::writeFile(d.file("n.csv"), "1,x\n2,y\n");
    ASSERT_EQ(pyresult::kind(split(d.file("n.csv"), splitParams(5, "utf-8", ",", false))), "OK");
    bind("first", get(d.file("n_split_1.csv")));
    // The registered frame has the integers 0 and 1 as column labels, while reading the piece's
    // first line back would give the texts '0' and '1'.
    expectFrameEqual("first", "pd.DataFrame({0: [1, 2], 1: ['x', 'y']})");
}

// Runs 300 generated files through the split and through pandas. Where pandas fails the split must
// fail too; where it succeeds, the piece count, the contents and the first registered frame must
// agree.
TEST_F(Split, PiecesMatchTheLibrarysChunksOnGeneratedFiles) {
    testutil::TempDir dir;
    bind("d", py::str(dir.str()));
    // The seed alone decides the whole case, so a failure can be repeated from the seed in its
    // message. Repeated entries in the choice lists make those values more likely. After the first
    // line, a roll below 0.08 gives a blank line and one from 0.08 to 0.2 a line with one field
    // fewer, or one or two more, but at least one. The first line keeps ncols fields, so it sets
    // the expected width. About one file in fifty ends in an open quote.
    pyExec(R"PY(
import random

def make_case(seed):
    rnd = random.Random(seed)
    enc = rnd.choice(['utf-8', 'utf-8', 'gbk', 'utf-8-sig', 'utf_16'])
    sep = rnd.choice([',', ',', '\t', ';', '|'])
    header = rnd.choice([0, 0, None])
    bad = rnd.choice(['skip', 'warn', 'error', 'warn'])
    cs = rnd.choice([1, 2, 3, 5, 7, 100])
    ncols = rnd.randint(1, 4)
    cells = ['', 'a', '1', '2.5', 'x y', ' lead', 'q"in', 'NA', '中文', '-7', '1e3', '   ']
    if enc == 'utf_16' or (enc == 'gbk' and sep == '|'):
        # Through the reader the pieces are written by the library, which
        # writes a text of blanks alone on a line, where it reads as no line.
        cells.remove('   ')
    quoted = ['"a' + sep + 'b"', '"multi\nline"', '"dq""x"', '"cr\r\nlf"', '""', '"a"b', '"中,文"']
    ends = ['\n'] * 6 + ['\r\n', '\r']
    lines = []
    nrows = rnd.randint(0, 30)
    for i in range(nrows + 1):
        roll = rnd.random()
        if i > 0 and roll < 0.08:
            lines.append(rnd.choice(['', '   ', '\t']))
            continue
        n = ncols
        if i > 0 and roll < 0.2:
            n = ncols + rnd.choice([-1, 1, 2])
        n = max(1, n)
        fields = []
        for _ in range(n):
            fields.append(rnd.choice(quoted) if rnd.random() < 0.2 else rnd.choice(cells))
        lines.append(sep.join(fields))
    text = ''
    for line in lines:
        text += line + rnd.choice(ends)
    if rnd.random() < 0.2:
        text = text.rstrip('\r\n')
    if rnd.random() < 0.02:
        text += '"open'
    if enc == 'utf-8' and rnd.random() < 0.2:
        text = '\ufeff' + text
    return text, enc, sep, header, bad, cs
)PY");
    int compared = 0, failedBoth = 0;
    for (int seed = 0; seed < 300; ++seed) {
        bind("seed", py::int_(seed));
        // newline='' stops Python from translating line ends, so the CR and CR LF that the case
        // asks for reach the disk unchanged.
        pyExec(
            "text, enc, sep, header, bad, cs = make_case(seed)\n"
            "src = os.path.join(d, f'case{seed}.csv')\n"
            "open(src, 'w', encoding=enc, newline='').write(text)\n");
        const std::string src = py("src").cast<std::string>();
        const std::string enc = py("enc").cast<std::string>();
        const bool header = !py("header").is_none();
        py::dict params = splitParams(py("cs").cast<long long>(), enc, py("sep").cast<std::string>(), header,
                                      py("bad").cast<std::string>());
        // Holds the seed, the text and the options, so a failed check shows the full input.
        const std::string what =
            "seed " + std::to_string(seed) + ": " + pyhost::repr(py("text")) + " " + pyhost::repr(params);
        // The streaming way is checked against the whole file as the reader
        // reads it; the way through the reader against the reader's chunks.
        const bool throughReader = enc == "utf_16" || (enc == "gbk" && py("sep").cast<std::string>() == "|");
        bool refFailed = false;
        // An exception here is an expected outcome, for example a line with too many fields under
        // 'error'. It is only noted, and the split is then held to the same result.
        try {
            if (throughReader)
                pyExec("chunks = quietly(chunked, src, sep, header, bad, enc, cs)\nwarned = None");
            else
                pyExec("whole, warned = reference(src, sep, header, bad, enc)");
        } catch (const py::error_already_set&) {
            refFailed = true;
        }
        PyResult r = split(src, params);
        if (refFailed) {
            EXPECT_EQ(pyresult::kind(r), "Exception") << what;
            ++failedBoth;
        } else {
            ASSERT_EQ(pyresult::kind(r), "OK") << what << "\n" << pyresult::status(r);
            const std::string status = pyresult::status(r);
            // Reads the piece count out of the status. The three characters searched for take 3
            // bytes each in UTF-8, hence the 9, and stoll stops at the first character that is not
            // a digit.
            const long long count = std::stoll(status.substr(status.find("切割为") + 9));
            bind("count", py::int_(count));
            if (throughReader) {
                EXPECT_EQ(count, py("len(chunks)").cast<long long>()) << what;
                for (long long k = 1; k <= count; ++k) {
                    bind("k", py::int_(k));
                    // Caught for each piece, so one mismatch is recorded with its number and the
                    // remaining pieces are still compared.
                    try {
                        pyExec(
                            "same_as_chunk(read_piece(src[:-4] + f'_split_{k}.csv', enc, header is None),"
                            " chunks[k - 1])");
                    } catch (const py::error_already_set& e) {
                        ADD_FAILURE() << what << " piece " << k << ": " << pyhost::errorMessage(e);
                    }
                }
            } else {
                try {
                    pyExec("check_pieces(src, enc, header is None, whole, cs, count)");
                } catch (const py::error_already_set& e) {
                    ADD_FAILURE() << what << ": " << pyhost::errorMessage(e);
                }
                // The count in the status must equal the number of 'Skipping line' reports from
                // pandas. This is checked only here because the other branch sets warned to None.
                EXPECT_NE(status.find("警告行数为：" + pyhost::str(py("warned")) + "\n"), std::string::npos)
                    << what << "\n"
                    << status;
            }
            // The registered frame is the first chunk, types and all.
            bind("first", get(pyresult::infoName(r)));
            // Here the types count as well: the expected frame is read without dtype=str and with
            // nrows=cs, so the registered frame must have the types guessed from the first chunk
            // alone, not from the whole file.
            expectFrameEqual("first",
                             "(lambda c: c.reset_index(drop=True) if isinstance(c.index, pd.RangeIndex)"
                             " else c)(quietly(first_chunk, src, sep, header, bad, enc, cs))",
                             "", what + " registered");
            ++compared;
        }
        eng().dataframe_dicts.clear();
        // The folder is emptied but made again under the same path, because the Python variable d
        // still refers to it.
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directory(dir.path());
    }
    // Both outcomes were exercised.
    EXPECT_GT(compared, 180);
    EXPECT_GT(failedBoth, 10);
}

// Each failure is provoked with pieces of an earlier split on disk and registered, so both a new
// file left behind and an old piece overwritten would show.
TEST_F(Split, AFailedSplitLeavesTheFolderAndTheRegistryAsTheyWere) {
    testutil::TempDir dir;
    const std::string src = dir.file("big.csv");
    std::string text = "a,b\n";
    for (int i = 0; i < 30; ++i) text += std::to_string(i) + ",x\n";
    testutil::writeFile(src, text);
    std::string pipes = text;
    std::replace(pipes.begin(), pipes.end(), ',', '|');
    // An earlier split, registered and on disk.
    ASSERT_EQ(pyresult::kind(split(src, splitParams(10))), "OK");
    const auto before = savetest::snapshot(dir.path());
    const std::string beforeRegistry = pyhost::repr(eng().dataframe_dicts.attr("keys")());
    // Keeps the very object that is registered, for the identity check after each failure.
    bind("registered", get(dir.file("big_split_1.csv")));

    struct Case {
        std::string why;
        std::string content;  // the source's new content ("" keeps it)
        py::dict params;
        std::string message;  // part of the failure's message
    };
    const std::vector<Case> cases = {
        {"a bad line under error", text + "30,x\n31,x\n1,2,3\n", splitParams(10, "utf-8", ",", true, "error"),
         "Expected 2 fields in line 34, saw 3"},
        {"bytes that are not UTF-8", text + "\xff,\xfe\n", splitParams(10), "'utf-8' codec can't decode byte 0xff"},
        {"a quote that is never closed", text + "\"open,1\n", splitParams(10), "EOF inside string"},
        {"an unknown encoding", "", splitParams(10, "ansi"), "unknown encoding: ansi"},
        {"rows per piece below 1", "", splitParams(0), "chunksize"},
        {"a bad line, through the reader", pipes + "30|x\n31|x\n1|2|3\n", splitParams(10, "gbk", "|", true, "error"),
         "Expected 2 fields in line 34, saw 3"},
    };
    for (const Case& c : cases) {
        // With an empty content the source stays as the previous case left it; those cases fail
        // because of their options.
        if (!c.content.empty()) testutil::writeFile(src, c.content);
        // Taken after the source is rewritten, so only changes made by the split itself count.
        const auto withSource = savetest::snapshot(dir.path());
        PyResult r = split(src, c.params);
        EXPECT_EQ(pyresult::kind(r), "Exception") << c.why;
        const std::string status = pyresult::status(r);
        // rfind with position 0 can match only at the start, so this checks that the status begins
        // with the path and the error heading.
        EXPECT_EQ(status.rfind(src + "错误，信息:\n", 0), 0u) << c.why << ": " << status;
        EXPECT_NE(status.find(c.message), std::string::npos) << c.why << ": " << status;
        EXPECT_FALSE(pyresult::has(r, "info"));
        EXPECT_EQ(savetest::changed(withSource, savetest::snapshot(dir.path())), "") << c.why;
        EXPECT_EQ(pyhost::repr(eng().dataframe_dicts.attr("keys")()), beforeRegistry) << c.why;
        // Asks for the same Python object, which an equal frame loaded again would not satisfy.
        EXPECT_TRUE(get(dir.file("big_split_1.csv")).is(py("registered"))) << c.why;
    }
    // A source that is not there, or empty.
    PyResult r = split(dir.file("none.csv"), splitParams(10));
    EXPECT_EQ(pyresult::status(r), dir.file("none.csv") + "错误，信息:\n[Errno 2] No such file or directory: '" +
                                       dir.file("none.csv") + "'");
    testutil::writeFile(dir.file("empty.csv"), "\n  \n");
    r = split(dir.file("empty.csv"), splitParams(10));
    EXPECT_EQ(pyresult::status(r), dir.file("empty.csv") + "错误，信息:\nNo columns to parse from file");
    // Compared with the state after the first split: only the two files written by the test
    // differ, so the old pieces went through all the failures untouched.
    EXPECT_EQ(savetest::changed(before, savetest::snapshot(dir.path())), " changed:big.csv added:empty.csv");
    expectNoTemps(dir.path());
}

TEST_F(Split, OnlyARegularFileIsSplit) {
    // A device that reads as empty, one that never ends, and a pipe nobody
    // writes to: each is refused at once, and nothing is written beside it.
    testutil::TempDir dir;
    const std::string fifo = dir.file("pipe.csv");
    // Opening a pipe for reading normally blocks until a writer opens it, so a split that opened
    // it in the ordinary way before checking its type would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string refused = "错误，信息:\n只能切割普通文件，设备、管道等特殊文件不能切割。";
    for (const std::string& path : {std::string("/dev/null"), std::string("/dev/zero"), fifo}) {
        // The pieces would be written beside the source, here in /dev itself, so that folder is
        // listed before and after.
        const auto devBefore = names("/dev");
        PyResult r = split(path, splitParams(10));
        ASSERT_EQ(pyresult::status(r), path + refused) << path;
        EXPECT_EQ(pyresult::kind(r), "Exception");
        EXPECT_EQ(names("/dev"), devBefore) << path;
    }
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"pipe.csv"});
    EXPECT_EQ(py::len(eng().dataframe_dicts), 0u);
    // a folder keeps the system's own message
    PyResult r = split(dir.str(), splitParams(10));
    EXPECT_EQ(pyresult::status(r), dir.str() + "错误，信息:\n[Errno 21] Is a directory: '" + dir.str() + "'");
}

TEST_F(Split, RowsPerPieceBeyondWhatTheProgramHoldsAreRefused) {
    testutil::TempDir dir;
    testutil::writeFile(dir.file("s.csv"), "a,b\n1,2\n");
    for (const char* encoding : {"utf-8", "utf-16"}) {
        py::dict p = splitParams(1, encoding);
        // Set directly as a Python integer, because 10**30 does not fit the long long that
        // splitParams takes.
        p["chunksize"] = py("10**30");
        PyResult r = split(dir.file("s.csv"), p);
        EXPECT_EQ(pyresult::status(r), dir.file("s.csv") +
                                           "错误，信息:\n每段分割数量太大，本程序最多能处理的数量为："
                                           "9223372036854775807") << encoding;
    }
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"s.csv"});
    // the largest number it holds splits into one piece
    py::dict p = splitParams(1);
    // 2**63 - 1 is 9223372036854775807, the limit named in the message above, so the limit itself
    // is still accepted.
    p["chunksize"] = py("2**63 - 1");
    EXPECT_EQ(pyresult::kind(split(dir.file("s.csv"), p)), "OK");
    EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"s.csv", "s_split_1.csv"}));
}

TEST_F(Split, AFullDiskLeavesNoPiece) {
    // The source below takes about 88 KB of the 128 KB, so there is room for some of the 25 pieces
    // but not for all. The disk fills up partway, and the pieces already written have to go again.
    savetest::SmallDisk disk("128k");
    if (!disk.ok()) GTEST_SKIP() << "mounting a tmpfs needs root";
    std::string text = "id,text\n";
    for (int i = 0; i < 2500; ++i) text += std::to_string(i) + ",some words that take room " + std::to_string(i) + "\n";
    testutil::writeFile(disk.file("s.csv"), text);
    const auto before = savetest::snapshot(disk.path());
    PyResult r = split(disk.file("s.csv"), splitParams(100));
    EXPECT_EQ(pyresult::kind(r), "Exception");
    EXPECT_NE(pyresult::status(r).find("No space left on device"), std::string::npos) << pyresult::status(r);
    EXPECT_EQ(savetest::changed(before, savetest::snapshot(disk.path())), "");
    EXPECT_EQ(py::len(eng().dataframe_dicts), 0u);
}

// The first split makes 25 / 5 = 5 pieces and the second 3, so pieces 4 and 5 remain from before
// and would look like part of the new set.
TEST_F(Split, PiecesOfAnEarlierLongerSplitAreNamedInTheStatus) {
    testutil::TempDir dir;
    const std::string src = dir.file("big.csv");
    std::string text = "a\n";
    for (int i = 0; i < 25; ++i) text += std::to_string(i) + "\n";
    testutil::writeFile(src, text);
    ASSERT_EQ(pyresult::kind(split(src, splitParams(5))), "OK");
    const std::string old4 = testutil::readFile(dir.file("big_split_4.csv"));
    // The leading zero makes this a name the split never gives, so it must not appear in the list
    // of leftover pieces.
    testutil::writeFile(dir.file("big_split_04.csv"), "not a piece\n");
    PyResult r = split(src, splitParams(10));
    ASSERT_EQ(pyresult::kind(r), "OK");
    // Pieces 1 to 3 are new; 4 and 5 are left as they were, and said so.
    EXPECT_EQ(testutil::readFile(dir.file("big_split_3.csv")), "a\n20\n21\n22\n23\n24\n");
    EXPECT_EQ(testutil::readFile(dir.file("big_split_4.csv")), old4);
    EXPECT_EQ(pyresult::status(r), "切割文件操作成功，文件切割为3个文件，文件名为：" + dir.str() +
                                       "/big_split_序号.csv\n现打开的文件为第一个文件。\n警告行数为：0\n"
                                       "注意：文件夹中还有之前切割留下的文件，未被本次切割覆盖：big_split_4.csv, "
                                       "big_split_5.csv\n");
}

TEST_F(Split, WarnedLinesAreCountedAndTheReadersNoticesPrinted) {
    testutil::TempDir dir;
    const std::string src = dir.file("w.csv");
    testutil::writeFile(src, "a::b\n1::2\n3::4::5\n6::7\n");
    // A separator of two characters: the reader's slower engine, which it announces.
    pyExec("out = io.StringIO()\nold_out = sys.stdout\nsys.stdout = out");
    PyResult r;
    {
        // The reports are caught at file descriptor 2, so sys.stderr must be flushed before the
        // text is read or a report could still be in Python's buffer.
        testutil::CaptureFd err(2);
        r = split(src, splitParams(10, "utf-8", "::", true, "warn"));
        pyExec("sys.stdout = old_out\nsys.stderr.flush()");
        EXPECT_NE(err.text().find("Skipping line 3"), std::string::npos);
    }
    ASSERT_EQ(pyresult::kind(r), "OK") << pyresult::status(r);
    EXPECT_NE(pyresult::status(r).find("警告行数为：1\n"), std::string::npos) << pyresult::status(r);
    EXPECT_EQ(py("out.getvalue()").cast<std::string>().rfind("XXXXXXXXXXXXXX Falling back to the 'python' engine", 0),
              0u);
    EXPECT_EQ(testutil::readFile(dir.file("w_split_1.csv")), "a,b\n1,2\n6,7\n");
    // The streaming way reports the same way.
    testutil::writeFile(src, "a,b\n1,2\n3,4,5\n6,7\n8,9,10,11\n");
    {
        testutil::CaptureFd err(2);
        r = split(src, splitParams(10, "utf-8", ",", true, "warn"));
        pyExec("sys.stderr.flush()");
        const std::string printed = err.text();
        EXPECT_EQ(
            printed.rfind("Skipping line 3: expected 2 fields, saw 3\nSkipping line 5: expected 2 fields, saw 4\n", 0),
            0u)
            << printed;
    }
    EXPECT_NE(pyresult::status(r).find("警告行数为：2\n"), std::string::npos) << pyresult::status(r);
    EXPECT_EQ(testutil::readFile(dir.file("w_split_1.csv")), "a,b\n1,2\n6,7\n");
}

// The English texts of config.ini, the way the main window gives them.
class EnglishTexts : public TextLookup {
public:
    // Parses the ini file with Python's configparser in a dict of its own, so c and the import do
    // not end up among the names the tests use. Only the parser object is kept.
    EnglishTexts() {
        py::dict g;
        g["__builtins__"] = py::module_::import("builtins");
        g["path"] = testutil::sourceDir() + "/config.ini";
        pyhost::run("import configparser\nc = configparser.ConfigParser()\nc.read(path, encoding='utf-8')", "exec", g,
                    g);
        conf_ = g["c"];
    }
    // Takes the second of the parts separated by "|", turns each backslash followed by n into a
    // real line feed, then strips blanks and line feeds at both ends. A stored value of
    // "x|One\nTwo " thus gives two lines, "One" and "Two". A missing section or key, or a value
    // without "|", raises in Python and the default d is returned.
    std::string getLanguageWord(const std::string& sec, const std::string& key, const std::string& d) const override {
        try {
            std::string v = py::str(conf_.attr("get")(sec, key).attr("split")("|")[py::int_(1)]).cast<std::string>();
            for (std::size_t at; (at = v.find("\\n")) != std::string::npos;) v.replace(at, 2, "\n");
            return py::str(py::str(v).attr("strip")()).cast<std::string>();
        } catch (const std::exception&) {
            return d;
        }
    }

private:
    py::object conf_;
};

TEST_F(Split, TheEnglishStatusKeepsItsLines) {
    EnglishTexts english;
    // The engine is given the address of a local object, so texts_ has to be set again before this
    // function ends.
    eng().setgui(&english);
    testutil::TempDir dir;
    testutil::writeFile(dir.file("big.csv"), "a\n1\n2\n3\n");
    testutil::writeFile(dir.file("big_split_3.csv"), "a\n9\n");
    PyResult r = split(dir.file("big.csv"), splitParams(1));
    testutil::writeFile(dir.file("big.csv"), "a\n1\n");
    // The first split leaves three pieces and this one makes a single piece, so 2 and 3 are
    // reported as leftovers. Only this second status is checked.
    r = split(dir.file("big.csv"), splitParams(1));
    // Put back before the check, so the engine has its usual texts again whatever the check finds.
    eng().setgui(&texts_);
    EXPECT_EQ(pyresult::status(r), "File split, pieces:1, file names:" + dir.str() +
                                       "/big_split_N.csv\nThe first piece is now open.\nWarning lines:0\n"
                                       "Note: pieces of an earlier split remain in the folder and were not replaced:"
                                       "big_split_2.csv, big_split_3.csv\n");
    // The count that is not positive, in English.
    put("f", "pd.DataFrame({'v': [1]})");
    eng().setgui(&english);
    // Asks for 0 pieces, which is refused with an English message that ends in the rejected
    // number.
    r = eng().cutSavetoCsvorExcel("f", dir.file("s"), savetest::cutParams("csv", 0));
    eng().setgui(&texts_);
    EXPECT_EQ(pyresult::status(r), "fError, details:The number of pieces must be a positive whole number:0\n");
}

}  // namespace
