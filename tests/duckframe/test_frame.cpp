// The calls the out-of-core engine makes of its frame library, each on a
// small frame whose answer is known.
#include "duckframe/duck_fixture.h"

// Gives each test five rows whose ids are out of order, with one missing text and one missing
// number in different rows. Many expected lists simply follow the order 3, 1, 2, 5, 4, so a call
// that loses the row order fails. src stays as the pandas reference.
class Frame : public DuckTest {
protected:
    void SetUp() override {
        DuckTest::SetUp();
        run("src = pd.DataFrame({'id': [3, 1, 2, 5, 4], '名字': ['丙', '甲', '乙', None, '丁'],"
            " 'x': [1.5, float('nan'), 2.5, 4.0, 0.5], 'ok': [True, False, True, True, False]})\n"
            "df = vaex.from_pandas(src)");
    }
};

TEST_F(Frame, IsTheLibraryOfTheInterpreter) {
    // "import vaex" inside the embedded interpreter gives this library
    run("import vaex as again, vaex.dataframe, vaex.expression");
    // The same module object must come back, not a second copy, or settings and classes would
    // exist twice.
    EXPECT_TRUE(py("again is vaex").cast<bool>());
    EXPECT_TRUE(py("isinstance(df, vaex.dataframe.DataFrame)").cast<bool>());
    EXPECT_TRUE(py("isinstance(df['x'], vaex.expression.Expression)").cast<bool>());
    // An expression must not pass for a frame, so that code can tell the two apart with
    // isinstance.
    EXPECT_FALSE(py("isinstance(df['x'], vaex.dataframe.DataFrame)").cast<bool>());
}

TEST_F(Frame, DescribesItself) {
    EXPECT_EQ(str("df.shape"), "(5, 4)");
    EXPECT_EQ(str("len(df)"), "5");
    EXPECT_EQ(str("df.get_column_names()"), "['id', '名字', 'x', 'ok']");
    EXPECT_EQ(str("list(df)"), "['id', '名字', 'x', 'ok']");
    EXPECT_EQ(str("dict(df.dtypes)"), "{'id': 'int64', '名字': 'string', 'x': 'float64', 'ok': 'bool'}");
    EXPECT_TRUE(py("df.dtypes['名字'] == 'string'").cast<bool>());
    EXPECT_TRUE(py("src.equals(df.to_pandas_df())").cast<bool>());
}

TEST_F(Frame, PrintsWithinTheDisplayLimits) {
    // With 100 rows and a limit of 10, rows 0 to 4 and 95 to 99 are printed. The checks search for
    // a line break followed by the row number, so digits inside the values cannot match by
    // accident.
    run("big = vaex.from_pandas(pd.DataFrame({'n': range(100), 's': ['v%d' % i for i in range(100)]}))");
    run("vaex.settings.display.max_rows = 10");
    std::string text = str("big");
    // the first and last five rows by position, and the size
    EXPECT_NE(text.find("\n0 "), std::string::npos) << text;
    EXPECT_NE(text.find("\n4 "), std::string::npos) << text;
    EXPECT_EQ(text.find("\n5 "), std::string::npos) << text;
    EXPECT_NE(text.find("\n99 "), std::string::npos) << text;
    EXPECT_NE(text.find("..."), std::string::npos) << text;
    EXPECT_NE(text.find("[100 rows x 2 columns]"), std::string::npos) << text;
    run("vaex.settings.display.max_rows = 200");
    // When all rows fit the limit, the text must be exactly what pandas prints for the whole
    // frame.
    EXPECT_EQ(str("big"), str("big.to_pandas_df().to_string()"));
    EXPECT_EQ(py("vaex.settings.display.max_rows").cast<long>(), 200);
    run("vaex.settings.display.max_columns = 1");
    EXPECT_NE(str("big").find("..."), std::string::npos);
    // These settings belong to the module and outlive the test, so they are set back for the tests
    // that follow.
    run("vaex.settings.display.max_rows = 10; vaex.settings.display.max_columns = 20");
}

TEST_F(Frame, IsIndexedByPositionSliceNameListAndCondition) {
    // A single position gives the row as a plain list in column order; negative positions count
    // from the end.
    EXPECT_EQ(str("df[1]"), "[1, '甲', nan, False]");
    EXPECT_EQ(str("df[-1]"), "[4, '丁', 0.5, False]");
    EXPECT_EQ(errorType("df[5]"), "IndexError");
    EXPECT_EQ(str("df[1:3]['id'].tolist()"), "[1, 2]");
    // Slices are cut to the rows there are, as with Python lists, while a single position past the
    // end raises IndexError.
    EXPECT_EQ(str("df[3:100]['id'].tolist()"), "[5, 4]");
    EXPECT_EQ(str("len(df[5:9])"), "0");
    EXPECT_EQ(str("df[['x', 'id']].get_column_names()"), "['x', 'id']");
    EXPECT_EQ(errorType("df['nope']"), "KeyError");
    // The row with id 1 has no x, so it drops out of the comparison without an error.
    EXPECT_EQ(str("df[df['x'] > 1]['id'].tolist()"), "[3, 2, 5]");
    // a missing value compares false, and unequal
    EXPECT_EQ(str("df[df['名字'] == '甲']['id'].tolist()"), "[1]");
    EXPECT_EQ(str("df[df['名字'] != '甲']['id'].tolist()"), "[3, 2, 5, 4]");
    EXPECT_EQ(str("df[(df.x > 1) & (df.ok)]['id'].tolist()"), "[3, 2, 5]");
    // Rows come back in frame order, not in the order of the conditions: id 1 matches the second
    // condition but stands before id 5, which matches the first.
    EXPECT_EQ(str("df[(df.x > 3) | (df.id == 1)]['id'].tolist()"), "[1, 5]");
    // positions of a selection are its own, and slices of it too
    run("sel = df[df['x'] > 1]");
    // The selection holds ids 3, 2 and 5, so its position 1 is the row at position 2 of df.
    EXPECT_EQ(str("sel[1]"), "[2, '乙', 2.5, True]");
    EXPECT_EQ(str("sel[1:]['id'].tolist()"), "[2, 5]");
    EXPECT_EQ(str("sel[sel.id > 2]['id'].tolist()"), "[3, 5]");
}

TEST_F(Frame, TakesColumnsInPlace) {
    run("df['y'] = df['id'] * 2 + 1");
    // Computed from the ids as they are now, for example 3 * 2 + 1 = 7. The next assignment
    // replaces id and must not change these values.
    EXPECT_EQ(str("df['y'].tolist()"), "[7, 3, 5, 11, 9]");
    run("df['id'] = df['id'] + 100");  // replaces, and y keeps its own values
    EXPECT_EQ(str("df['id'].tolist()"), "[103, 101, 102, 105, 104]");
    EXPECT_EQ(str("df['y'].tolist()"), "[7, 3, 5, 11, 9]");
    run("df['s'] = pd.Series(['a', 'b', 'c', 'd', 'e'])");
    EXPECT_EQ(str("df['s'].tolist()"), "['a', 'b', 'c', 'd', 'e']");
    // A single value is repeated for every row.
    run("df['k'] = 7");
    EXPECT_EQ(str("df['k'].tolist()"), "[7, 7, 7, 7, 7]");
    run("df.add_column('n', np.array(range(5)))");
    EXPECT_EQ(str("df['n'].tolist()"), "[0, 1, 2, 3, 4]");
    // Two values cannot fill five rows. The column list checked further down has no "bad", so the
    // failed assignment left no column behind.
    EXPECT_EQ(errorType("df['bad'] = pd.Series([1, 2])"), "DuckError");
    // a selection takes a column of its own rows
    run("sel = df[df.x > 1]; sel['z'] = pd.Series([1, 2, 3])");
    // The selection holds three rows, so three values fit it and are matched by its own positions,
    // not by those of df.
    EXPECT_EQ(str("sel[['id', 'z']].to_pandas_df().values.tolist()"), "[[103, 1], [102, 2], [105, 3]]");
    // Neither "bad" nor the selection's "z" appears: a column added to a selection stays out of
    // the frame it came from.
    EXPECT_EQ(str("df.get_column_names()"), "['id', '名字', 'x', 'ok', 'y', 's', 'k', 'n']");

    run("df.drop(['k', 'n'], inplace=True, check=True)");
    EXPECT_EQ(str("df.get_column_names()"), "['id', '名字', 'x', 'ok', 'y', 's']");
    // With check=True a name that does not exist raises instead of being passed over.
    EXPECT_EQ(errorType("df.drop(['nope'], inplace=True, check=True)"), "KeyError");
    // Renaming keeps the place of the column and its values.
    run("df.rename('名字', 'name')");
    EXPECT_EQ(str("df.get_column_names()"), "['id', 'name', 'x', 'ok', 'y', 's']");
    EXPECT_EQ(str("df['name'].tolist()"), "['丙', '甲', '乙', None, '丁']");
}

TEST_F(Frame, MakesNewFrames) {
    // Rows with ok False come first and id decides within each group: 1, 4, then 2, 3, 5.
    EXPECT_EQ(str("df.sort(by=['ok', 'id'], ascending=True)['id'].tolist()"), "[1, 4, 2, 3, 5]");
    EXPECT_EQ(str("df.sort(by='x', ascending=False)['id'].tolist()"), "[5, 2, 3, 4, 1]");  // missing last
    EXPECT_EQ(str("df.concat(df[0:2])['id'].tolist()"), "[3, 1, 2, 5, 4, 3, 1]");
    run("other = vaex.from_pandas(pd.DataFrame({'id': [9], 'w': ['新']}))");
    // The result has the columns of both frames, those of the first one leading. What a frame
    // lacks is filled as missing, so only id is set in both rows.
    EXPECT_EQ(str("vaex.concat([other, df[0:1]]).to_pandas_df().values.tolist()"),
              "[[9, '新', nan, nan, nan], [3, nan, '丙', 1.5, True]]");
    // Missing values are left out of the sum: the False group holds NaN and 0.5 and gives 0.5, the
    // True group 1.5 + 2.5 + 4.0 = 8.0. The rows come in the order of the key.
    EXPECT_EQ(str("df.groupby(by='ok').agg({'x': 'sum'}).to_pandas_df().values.tolist()"),
              "[[False, 0.5], [True, 8.0]]");
    EXPECT_EQ(str("df.groupby(by='ok').agg({'id': 'count'}).to_pandas_df().values.tolist()"),
              "[[False, 2], [True, 3]]");
    EXPECT_EQ(str("df.groupby(by='ok').agg({'x': 'mean'}).get_column_names()"), "['ok', 'x']");
    // side by side, and on a key with the left rows' order kept
    run("right = vaex.from_pandas(pd.DataFrame({'key': [2, 3, 3, 7], 'v': ['b', 'c1', 'c2', 'z']}))");
    // Without a key the rows are paired by position. The right side has only four, so the fifth
    // row gets None.
    EXPECT_EQ(str("df[['id']].join(right[['v']])['v'].tolist()"), "['b', 'c1', 'c2', 'z', None]");
    // Key 3 occurs twice on the right, so the row with id 3 comes out twice. Ids without a match
    // stay with a missing v, and key 7 has no left row and disappears.
    run("j = df[['id', 'x']].join(right, left_on='id', right_on='key', how='left', allow_duplication=True)");
    EXPECT_EQ(str("j.to_pandas_df()[['id', 'v']].values.tolist()"),
              "[[3, 'c1'], [3, 'c2'], [1, nan], [2, 'b'], [5, nan], [4, nan]]");
    // An inner join keeps only ids with a match, still in the order of the left rows.
    EXPECT_EQ(str("df.join(right, left_on='id', right_on='key', how='inner')['id'].tolist()"), "[3, 3, 2]");
    EXPECT_EQ(str("df.extract().to_pandas_df().equals(src)"), "True");
    EXPECT_EQ(str("df[df.ok].extract()['id'].tolist()"), "[3, 2, 5]");
}

TEST_F(Frame, SummarisesItsColumns) {
    run("d = df.describe()");
    // There are five figures, without the quartiles that pandas adds to its own summary.
    EXPECT_EQ(str("list(d.index)"), "['count', 'mean', 'std', 'min', 'max']");
    // The missing x is left out everywhere: four values with the mean 8.5 / 4 = 2.125. The
    // deviation is that of a sample, dividing by 3: the square root of 6.6875 / 3 is about 1.493.
    EXPECT_EQ(str("d['x'].tolist()"), "[4, 2.125, 1.4930394055974097, 0.5, 4.0]");
    EXPECT_EQ(str("d['名字']['count']"), "4");
    // Text is ordered by character code, which puts 丁 first among the four names.
    EXPECT_EQ(str("d['名字']['min']"), "丁");
}

TEST_F(Frame, ColumnExpressions) {
    EXPECT_EQ(str("(df['x'] * 2).tolist()"), "[3.0, nan, 5.0, 8.0, 1.0]");
    EXPECT_EQ(str("(df['id'] / 2).tolist()"), "[1.5, 0.5, 1.0, 2.5, 2.0]");
    // Whole-number division rounds down but gives floats, so 3 // 2 is 1.0 and not 1.
    EXPECT_EQ(str("(df['id'] // 2).tolist()"), "[1.0, 0.0, 1.0, 2.0, 2.0]");
    // The number stands on the left, so the expression has to handle the reversed operation too:
    // 10 - 3 = 7.
    EXPECT_EQ(str("(10 - df['id']).tolist()"), "[7, 9, 8, 5, 6]");
    // the remainder takes the divisor's sign, as in Python
    EXPECT_EQ(str("(df['id'] % 3).tolist(), (-df['id'] % 3).tolist(), (7 % df['id']).tolist()"),
              "([0, 1, 2, 2, 1], [0, 2, 1, 1, 2], [1, 0, 1, 2, 3])");
    EXPECT_EQ(str("(df['x'] % 2).tolist()"), "[1.5, nan, 0.5, 0.0, 0.5]");
    // Adding to a missing text gives a missing text, not "!" alone.
    EXPECT_EQ(str("(df['名字'] + '!').tolist()"), "['丙!', '甲!', '乙!', None, '丁!']");
    EXPECT_EQ(str("(df['id'] >= 3).tolist()"), "[True, False, False, True, True]");
    // The function is also called for the missing value and receives None, which is why it says (v
    // or ''). That row becomes an empty text instead of staying missing.
    EXPECT_EQ(str("df['名字'].apply(lambda v: (v or '') * 2).tolist()"), "['丙丙', '甲甲', '乙乙', '', '丁丁']");
    // Flags are spelled as Python writes them, with a capital letter, not as SQL's true and false.
    EXPECT_EQ(str("df['ok'].astype(str).tolist()"), "['True', 'False', 'True', 'True', 'False']");
    // Conversion cuts the fraction off and does not round: 1.5 gives 1. The missing value stays
    // missing instead of raising.
    EXPECT_EQ(str("df['x'].astype('int').tolist()"), "[1, None, 2, 4, 0]");
    EXPECT_EQ(str("df['id'].astype(str).tolist()"), "['3', '1', '2', '5', '4']");
    EXPECT_EQ(str("[v for v in df['id']]"), "[3, 1, 2, 5, 4]");
    EXPECT_EQ(str("df['x'].dropna().tolist()"), "[1.5, 2.5, 4.0, 0.5]");
    // Missing values are skipped, so the count of names is 4 while the frame has five rows.
    EXPECT_EQ(str("(df['x'].max(), df['id'].sum(), df['名字'].count())"), "(4.0, 15, 4)");
    // an expression prints its values and its type
    std::string text = str("df['x'] + 1");
    EXPECT_NE(text.find("dtype: float64"), std::string::npos) << text;
    EXPECT_NE(text.find("5.0"), std::string::npos) << text;
    // values of an expression go back into the frame in place
    run("df['up'] = df['名字'].apply(lambda v: v.upper() if v else v)");
    EXPECT_EQ(str("df['up'].tolist()"), "['丙', '甲', '乙', None, '丁']");
    // Raising here makes "and" or "or" between two conditions fail loudly. Python would otherwise
    // pick one of the two and ignore the other; & and | are the operators to use.
    EXPECT_EQ(errorType("bool(df['x'] > 1)"), "ValueError");
}

TEST_F(Frame, IteratesLongColumnsPieceByPiece) {
    run("long = vaex.from_pandas(pd.DataFrame({'n': range(150000)}))");
    EXPECT_EQ(str("sum(1 for _ in long['n'])"), "150000");
    // The total count alone would not show pieces in the wrong order, so the last values are
    // checked too.
    EXPECT_EQ(str("list(long['n'])[-3:]"), "[149997, 149998, 149999]");
    EXPECT_EQ(str("long[140000:140003]['n'].tolist()"), "[140000, 140001, 140002]");
}

TEST_F(Frame, NamesFromUsersDataAreNeverSql) {
    // column names and values that would change a pasted statement
    run("bad = vaex.from_pandas(pd.DataFrame({'a\"; DROP TABLE x; --': [1, 2], \"it's\": [\"o'k\", 'x\"y'],"
        " 'rowid': [5, 6], 'A': [1, 1], 'a': [2, 2]}))");
    EXPECT_EQ(str("bad.get_column_names()"), "['a\"; DROP TABLE x; --', \"it's\", 'rowid', 'A', 'a']");
    // The quote inside the value must neither end the text nor change the statement, and rowid
    // must give the user's data, here 5.
    EXPECT_EQ(str("bad[bad[\"it's\"] == \"o'k\"]['rowid'].tolist()"), "[5]");
    EXPECT_EQ(str("bad[bad[\"it's\"] == 'x\"y']['a\"; DROP TABLE x; --'].tolist()"), "[2]");
    // Column a holds 2 in both rows, so the answer 1, 1 shows that A was not confused with it.
    EXPECT_EQ(str("bad.sort('rowid', ascending=False)['A'].tolist()"), "[1, 1]");
    // The row is found by its position, while the value 6 comes from the user's own rowid column.
    EXPECT_EQ(str("bad[1]"), "[2, 'x\"y', 6, 1, 2]");
    // a file name with a quote in it is written and read back
    run("p = folder + \"/it's; DROP.csv\"; bad.export_csv(p)");
    EXPECT_EQ(str("vaex.from_csv(p).to_pandas_df().values.tolist()"), "[[1, \"o'k\", 5, 1, 2], [2, 'x\"y', 6, 1, 2]]");
}

TEST_F(Frame, RunsTheOutOfCoreCatalogueTools) {
    // the tools offered under the out-of-core engine, as their commands read
    run("temp_n=np.array(range(len(df)));df.add_column('_NO_',temp_n)");
    EXPECT_EQ(str("df['_NO_'].tolist()"), "[0, 1, 2, 3, 4]");
    // The first text defines a function and the second calls it, so both must run in the same
    // namespace. The default argument, 1000, then becomes the row limit.
    run("temp_exec_commands=[\"def temp_myfuntion_(r=1000):return r\","
        "\"vaex.settings.display.max_rows=temp_myfuntion_()\"]; exec(\"for c in temp_exec_commands:exec(c)\")");
    EXPECT_EQ(py("vaex.settings.display.max_rows").cast<long>(), 1000);
    run("vaex.settings.display.max_rows = 10");
    EXPECT_EQ(str("len(df.sample(n=5))"), "5");
    // Which rows are drawn is left open; the check only asks that the smallest id is a real one.
    EXPECT_EQ(str("sorted(df.sample(n=3, random_state=1)['id'].tolist())[0] >= 1"), "True");
    // One missing value is enough to drop a row: id 1 lacks x and id 5 lacks the name.
    EXPECT_EQ(str("df.dropna(how=\"any\")['id'].tolist()"), "[3, 2, 4]");
    // No row is missing in every column, so all of them stay.
    EXPECT_EQ(str("df.dropna(how=\"all\")['id'].tolist()"), "[3, 1, 2, 5, 4]");
    EXPECT_EQ(str("df[\"名字\"].dropna().tolist()"), "['丙', '甲', '乙', '丁']");
    // The function receives None for the missing name, and str(None) is the text 'None', so the
    // result has no missing value left.
    EXPECT_EQ(str("df[\"名字\"].apply(lambda x:str(x).strip()).tolist()"), "['丙', '甲', '乙', 'None', '丁']");
    // Without an argument dropna() acts like how="any", and it works the same on a slice of all
    // rows.
    EXPECT_EQ(str("df[:].dropna()['id'].tolist()"), "[3, 2, 4]");
    EXPECT_EQ(str("df.head(2)['id'].tolist(), df.tail(2)['id'].tolist()"), "([3, 1], [5, 4])");
}

TEST_F(Frame, FlagsWithMissingValues) {
    // pandas holds them as objects (True, None or NaN, False) or in its
    // nullable flag type; here they are flags with missing values
    for (const char* values : {"[True, None, False]", "[True, float('nan'), False]",
                               "pd.array([True, None, False], dtype='boolean')"}) {
        SCOPED_TRACE(values);
        run(std::string("f = vaex.from_pandas(pd.DataFrame({'f': ") + values + ", 'n': [1, 2, 3]}))");
        EXPECT_EQ(str("list(f.dtypes)"), "['bool', 'int64']");
        // The missing flag reads as None from the column but as NaN once the frame is turned into
        // pandas.
        EXPECT_EQ(str("f['f'].tolist()"), "[True, None, False]");
        EXPECT_EQ(str("f.to_pandas_df()['f'].tolist()"), "[True, nan, False]");
        // A missing flag is neither true nor equal to False, so row 2 appears in neither
        // selection.
        EXPECT_EQ(str("f[f['f']]['n'].tolist(), f[f['f'] == False]['n'].tolist()"), "([1], [3])");
    }
}

TEST_F(Frame, RowsKeepTheirOrderWhereverTheWorkRunsInParallel) {
    // enough rows for every reading thread to take a part
    run("big = vaex.from_pandas(pd.DataFrame({'n': range(2000000), 'w': ['a', 'b', 'c', 'd'] * 500000}))");
    // The first list has 223 numbers and the one with steps of 5000 has 400, so both ways of
    // testing membership are run. The x texts occur in no row and only make the lists longer.
    for (const char* code : {"big[big['n'].isin(list(range(0, 2000000, 9000)))]",
                             "big[big['w'].isin(['a', 'c', 'x1', 'x2', 'x3', 'x4', 'x5', 'x6'])]",
                             "big[big['n'] % 5 == 1]",
                             // lists longer than the ones written out as comparisons
                             "big[big['n'].isin(list(range(0, 2000000, 5000)))]",
                             "big[big['n'].isin(list(range(0, 2000000, 20)))]",
                             "big[big['n'].isin([float(v) for v in range(3, 2000000, 6000)])]",
                             "big[big['w'].isin(['a', 'c'] + ['x%d' % i for i in range(300)])]",
                             "big[big['w'].isin(['a'] + ['x%d' % i for i in range(300)])][1000:1010]",
                             "big[big['n'].isin(list(range(0, 2000000, 5000))) & (big['w'] == 'a')]"}) {
        SCOPED_TRACE(code);
        run(std::string("got = ") + code + "['n'].tolist()");
        // The values of n rise with the row position, so a result in row order is a sorted one.
        // The length check keeps an empty result from passing.
        EXPECT_TRUE(py("len(got) > 0 and got == sorted(got)").cast<bool>());
    }
    // a long test as a column, read whole and written out
    run("big['hit'] = big['n'].isin(list(range(0, 2000000, 7000)))");
    // Each n equals its own position, so the positions marked true must be exactly the list that
    // was asked for.
    EXPECT_EQ(str("[i for i, h in enumerate(big['hit'].tolist()) if h] == list(range(0, 2000000, 7000))"), "True");
}

TEST_F(Frame, IsinAnswersAsPandasWhateverTheListsLength) {
    // short lists are compared one by one, long ones travel as bound lists:
    // both answer as pandas does, missing values included
    run("p = pd.DataFrame({'n': [1, 2, 3, 40], 'x': [1.5, 2.0, float('nan'), 1e300],"
        " 'w': ['a', \"it's\", None, 'd']}); v = vaex.from_pandas(p)");
    // None of these 300 numbers occurs in a column, so adding them changes the length of the list
    // but not the right answer.
    run("pad = list(range(1000, 1300))");
    // The mixed types matter: 2.0 must match the whole number 2, while 3.5 must not be cut or
    // rounded into matching a row. The last list carries quotes and SQL text that have to stay
    // plain values.
    for (const char* c : {"'n', [2, 40]", "'n', [2, 40] + pad", "'n', [2.0, 3.5] + pad", "'n', [None, 3] + pad",
                          "'x', [2, 1.5] + pad", "'x', [1e300, 0.1] + pad", "'w', ['a', \"it's\"]",
                          "'w', ['a', \"it's\", \"'); DROP TABLE x; --\"] + ['z%d' % i for i in range(300)]"}) {
        SCOPED_TRACE(c);
        // Each case is the right side of a Python assignment and sets the column name and the list
        // in one step.
        run(std::string("col, values = ") + c);
        // If the two answers differ, the expression gives both lists instead of True, so the
        // failure message shows them side by side.
        EXPECT_EQ(str("v[col].isin(values).tolist() == p[col].isin(values).tolist() or "
                      "(v[col].isin(values).tolist(), p[col].isin(values).tolist())"),
                  "True");
    }
}
