// Reading and writing files: every type by its extension, what cannot be
// read or written here, and writes that never leave a damaged file.
#include "duckframe/duck_fixture.h"

// Gives each test the same rows twice: src as the pandas reference and df as the frame under test.
// The rows hold what file formats tend to lose: a missing text, a missing number, a comma inside a
// value, a column name outside ASCII and a flag column.
class Files : public DuckTest {
protected:
    void SetUp() override {
        DuckTest::SetUp();
        run("src = pd.DataFrame({'id': [1, 2, 3], '名字': ['甲', None, '丙,丁'], 'x': [1.5, float('nan'), -2.0],"
            " 'ok': [True, False, True]})\n"
            "df = vaex.from_pandas(src)");
    }
};

TEST_F(Files, WritesAndReadsBackEveryFormat) {
    struct Case {
        const char* file;
        const char* readBack;  // how the written file is read
    };
    // The CSV and the .hdf5 file are read by pandas itself, which shows that another reader
    // understands them; the rest go through vaex.open. For .hdf5 the row index is set aside, so
    // only the columns are compared.
    const std::vector<Case> cases = {
        {"a.csv", "pd.read_csv(p)"},
        {"a.parquet", "vaex.open(p).to_pandas_df()"},
        {"a.json", "vaex.open(p).to_pandas_df()"},
        {"a.hdf5", "pd.read_hdf(p).reset_index(drop=True)"},
        {"a.h5", "vaex.open(p).to_pandas_df()"},
    };
    for (const auto& c : cases) {
        scope_["p"] = path(c.file);
        // No format is named in the call, so the extension of p alone decides which writer runs.
        run("df.export(p)");
        // pandas' equals() counts missing numbers in the same place as equal and also compares
        // column types. A plain == would fail on the NaN row.
        EXPECT_TRUE(py(std::string(c.readBack) + ".equals(src)").cast<bool>())
            << c.file << "\n" << str(c.readBack);
    }
    // the same through the named writers
    scope_["p"] = path("b.parquet");
    run("df.export_parquet(p)");
    EXPECT_TRUE(py("vaex.open(p).to_pandas_df().equals(src)").cast<bool>());
    scope_["p"] = path("b.csv");
    run("df.export_csv_pandas(p)");
    EXPECT_TRUE(py("pd.read_csv(p).equals(src)").cast<bool>());
}

TEST_F(Files, WritesCsvWithTheChosenOptions) {
    scope_["p"] = path("o.csv");
    // pandas' own writing of the same frame is the reference
    run("df.export_csv(p, encoding='gbk', header=True, index=True, lineterminator='\\n')");
    run("src.to_csv(folder + '/want.csv', encoding='gbk', header=True, index=True, lineterminator='\\n')");
    // The bytes are compared, since reading as text would hide differences in encoding and line
    // ends.
    EXPECT_EQ(str("open(p, 'rb').read()"), str("open(folder + '/want.csv', 'rb').read()"));
    // The same path is written a second time, so an existing file is replaced. The index is left
    // out by default here, while pandas must be told index=False to match.
    run("df.export_csv(p, header=False, lineterminator='\\r\\n')");
    // encode() without an argument gives UTF-8, so this also fixes the default encoding of
    // export_csv.
    EXPECT_EQ(str("open(p, 'rb').read()"), str("src.to_csv(header=False, index=False, lineterminator='\\r\\n').encode()"));
    // a character the encoding cannot hold fails, and writes nothing
    run("uni = vaex.from_pandas(pd.DataFrame({'a': ['\\u20ac\\U0001F600']}))");
    EXPECT_EQ(errorType("uni.export_csv(folder + '/u.csv', encoding='gbk')"), "EncodeError");
    EXPECT_FALSE(py("__import__('os').path.exists(folder + '/u.csv')").cast<bool>());
}

TEST_F(Files, AFailedWriteLeavesTheOldFile) {
    // The old file sits at the very path the failing export is aimed at.
    scope_["p"] = file("keep.csv", "old,content\n");
    run("uni = vaex.from_pandas(pd.DataFrame({'a': ['\\U0001F600']}))");
    EXPECT_FALSE(error("uni.export_csv(p, encoding='ascii')").empty());
    EXPECT_EQ(str("open(p).read()"), "old,content\n");
    // The listing shows that no half-written or temporary file stays beside the old one.
    EXPECT_EQ(str("sorted(__import__('os').listdir(folder))"), "['keep.csv']");
}

TEST_F(Files, NamesWhatCannotBeReadOrWritten) {
    // Each entry pairs a call with a word its error must contain: the package that is needed, or
    // the unknown extension. None of the files to open exists, so the package name has to come
    // from the extension and not from any content.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"vaex.open(folder + '/a.arrow')", "pyarrow"},    {"vaex.open(folder + '/a.feather')", "pyarrow"},
        {"vaex.open(folder + '/a.fits')", "astropy"},     {"df.export(folder + '/a.feather')", "pyarrow"},
        {"df.export_arrow(folder + '/a.arrow')", "pyarrow"}, {"df.export_fits(folder + '/a.fits')", "astropy"},
        {"df.export(folder + '/a.xyz')", ".xyz"},         {"vaex.open(folder + '/a.xyz')", ".xyz"},
    };
    for (const auto& [code, word] : cases) {
        std::string message = error(code);
        EXPECT_NE(message.find(word), std::string::npos) << code << ": " << message;
    }
    // The refused exports must not have created anything either.
    EXPECT_EQ(str("sorted(__import__('os').listdir(folder))"), "[]");
}

TEST_F(Files, OpensOtherTextTables) {
    scope_["p"] = file("a.txt", "a  b   c\n1  甲  2.5\n2  乙  3.5\n");
    // A run of spaces counts as one separator, so "a  b   c" gives three columns and no empty ones
    // between them.
    EXPECT_EQ(str("vaex.from_ascii(p, seperator=' ').to_pandas_df().values.tolist()"), "[[1, '甲', 2.5], [2, '乙', 3.5]]");
    scope_["p"] = file("b.txt", "a;b\n1;x\n");
    EXPECT_EQ(str("vaex.from_ascii(p, seperator=';').to_pandas_df().values.tolist()"), "[[1, 'x']]");
    scope_["p"] = file("c.json", "[{\"a\": 1, \"b\": \"甲\"}, {\"a\": 2, \"b\": \"2023-01-05\"}]");
    // A list of records, one per row. The text that looks like a date must stay text.
    EXPECT_EQ(str("vaex.from_json(p).to_pandas_df().values.tolist()"), "[[1, '甲'], [2, '2023-01-05']]");
    // pandas' own layout of a frame in JSON
    scope_["p"] = file("d.json", "{\"a\":{\"0\":1,\"1\":2},\"b\":{\"0\":\"x\",\"1\":\"y\"}}");
    // Here the outer keys are columns and the inner ones row labels, so the two columns of two
    // values become two rows.
    EXPECT_EQ(str("vaex.from_json(p).to_pandas_df().values.tolist()"), "[[1, 'x'], [2, 'y']]");
    scope_["p"] = file("e.tsv", "a\tb\n1\t2\n");
    // No separator is given, so the .tsv extension has to select the tab; otherwise the heading
    // would be read as one column.
    EXPECT_EQ(str("vaex.open(p).get_column_names()"), "['a', 'b']");
}

TEST_F(Files, OpensManyFilesAsOne) {
    std::string a = file("1.csv", "k,v\n1,甲\n2,乙\n");
    std::string b = file("2.csv", "k,v\n3,丙\n");
    // The files are given in reverse order on purpose: rows must follow the order of the list, not
    // that of the names.
    run("m = vaex.open_many([folder + '/2.csv', folder + '/1.csv'])");
    EXPECT_EQ(str("m.to_pandas_df().values.tolist()"), "[[3, '丙'], [1, '甲'], [2, '乙']]");
    EXPECT_EQ(str("vaex.open_many([folder + '/1.csv'])['k'].tolist()"), "[1, 2]");
    // One missing file fails the whole call instead of giving the rows of the others.
    EXPECT_FALSE(error("vaex.open_many([folder + '/1.csv', folder + '/missing.csv'])").empty());
}

TEST_F(Files, ExportsManyPieces) {
    // 25 rows in pieces of 10 make files of 10, 10 and 5 rows. The pattern {i:02} pads the piece
    // number to two digits, counted from 0.
    run("big = vaex.from_pandas(pd.DataFrame({'n': range(25)}))\n"
        "big.export_many(folder + '/part-{i:02}.parquet', chunk_size=10)");
    EXPECT_EQ(str("sorted(__import__('os').listdir(folder))"),
              "['part-00.parquet', 'part-01.parquet', 'part-02.parquet']");
    // The last piece starts at row 2 * 10 = 20 and holds only the five rows that are left.
    EXPECT_EQ(str("vaex.open(folder + '/part-02.parquet')['n'].tolist()"), "[20, 21, 22, 23, 24]");
}

TEST_F(Files, ReadsHdf5WithoutLoadingStoredCode) {
    scope_["p"] = path("f.h5");
    // pandas' fixed layout keeps an object column as a pickle (and warns so)
    run("import warnings; warnings.simplefilter('ignore'); src.to_hdf(p, key='data', format='fixed')");
    // A pickled column of plain texts must still load, so refusing every pickle would not do.
    EXPECT_TRUE(py("vaex.open(p).to_pandas_df().equals(src)").cast<bool>());
    // a pickle that would run code when loaded is refused
    run("import pickle, os\n"
        "class Boom:\n"
        "    def __reduce__(self):\n"
        "        return (os.system, ('touch ' + folder + '/ran',))\n"
        "pd.DataFrame({'a': [Boom()]}, dtype=object).to_hdf(folder + '/evil.h5', key='data', format='fixed')");
    std::string message = error("vaex.open(folder + '/evil.h5')");
    // On POSIX systems os.system belongs to the module posix, so that is the name stored in the
    // pickle and the one the message must give.
    EXPECT_NE(message.find("posix.system"), std::string::npos) << message;
    // The marker file would exist if the stored command had been run, even if an error had
    // followed.
    EXPECT_FALSE(py("os.path.exists(folder + '/ran')").cast<bool>());
    EXPECT_NE(error("vaex.open(folder + '/no.hdf5')").find("no.hdf5"), std::string::npos);
}

TEST_F(Files, KeepsPositionsWhateverTheColumnsAreCalled) {
    // a column called rowid (DuckDB's own word for a row's position)
    scope_["p"] = path("r.parquet");
    run("vaex.from_pandas(pd.DataFrame({'rowid': [7, 8, 9], 'A': [1, 2, 3], 'a': ['x', 'y', 'z']})[['rowid', 'a']]"
        ").export(p)");
    run("r = vaex.open(p)");
    EXPECT_EQ(str("r.get_column_names()"), "['rowid', 'a']");
    // The values 7 to 9 in the rowid column must not be taken for positions. If they were, the
    // slice 1:3 would find no rows; instead it gives the second and third, and r[2] shows 9 as
    // plain data.
    EXPECT_EQ(str("r[1:3]['a'].tolist(), r[2]"), "(['y', 'z'], [9, 'z'])");
}

TEST_F(Files, KeepsColumnNamesThatDifferOnlyInCase) {
    // a file of another writer with the columns "Name" and "name" (DuckDB
    // itself writes no such file: the second name is patched in)
    scope_["p"] = path("case.parquet");
    // The placeholder QQQQ is exactly as long as "name", so swapping the bytes moves nothing and
    // the offsets stored in the Parquet file stay valid.
    run("vaex.from_pandas(pd.DataFrame({'Name': [1, 2], 'QQQQ': ['x', 'y']})).export_parquet(p)\n"
        "b = open(p, 'rb').read()\n"
        "open(p, 'wb').write(b.replace(b'QQQQ', b'name'))");
    run("c = vaex.open(p)");
    EXPECT_EQ(str("c.get_column_names()"), "['Name', 'name']");
    EXPECT_EQ(str("c.to_pandas_df().values.tolist()"), "[[1, 'x'], [2, 'y']]");
    // Each name must find its own column by exact case, although DuckDB treats the two as the same
    // identifier.
    EXPECT_EQ(str("c['name'].tolist(), c['Name'].tolist()"), "(['x', 'y'], [1, 2])");
    // writing them would rename one: refused, nothing written
    for (const char* code : {"c.export_parquet(folder + '/w.parquet')", "c.export(folder + '/w.json')"}) {
        std::string message = error(code);
        EXPECT_NE(message.find("'name' occur more than once"), std::string::npos) << code << ": " << message;
    }
    // Only the patched source file is there, so neither refused export left anything behind.
    EXPECT_EQ(str("sorted(__import__('os').listdir(folder))"), "['case.parquet']");
    // In CSV the names are just text in the heading line, so both can be written as they are.
    run("c.export_csv(folder + '/w.csv')");
    EXPECT_EQ(str("open(folder + '/w.csv').read()"), "Name,name\n1,x\n2,y\n");
}
