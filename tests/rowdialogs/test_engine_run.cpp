// The text the dialogs write, run through the in-memory engine on one small
// frame: the rows and values that come out.
#include <gtest/gtest.h>

#include "engine/engine_fixture.h"
#include "mymodule/popnewcolumn.h"
#include "mymodule/poprename.h"
#include "mymodule/popretype.h"
#include "mymodule/popselect.h"
#include "rowdialogs_fixture.h"

namespace {

const std::string F = "f.csv";      // named columns
const std::string H = "nohead.csv";  // read without a header row: columns 0 and 1

class RowDialogsEngine : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        put(F, "pd.DataFrame({'note': [\"it's\", 'a\\\\b', 'x', None], 'n': [1, 2, 3, 4],"
               " 's': pd.array(['x', 'y', 'x', None], dtype='string'), \"a'b\\\\c\": [1.5, 2.5, 3.5, 4.5]},"
               " index=[10, 20, 30, 40])");
        put(H, "pd.DataFrame([[7, 'q'], [8, 'r'], [7, 's']])");
    }
    // The engine through the interface the window uses.
    CsvCore& core() { return eng(); }
    ColumnTypes typesOf(const std::string& name) {
        auto t = eng().columnTypes(name);
        EXPECT_TRUE(t) << name;
        return t ? *t : ColumnTypes{};
    }
    // Runs the filter the rows give; answers the labels of the selected rows.
    std::string select(const std::string& name, const std::vector<selectRecordsSetting::RowTexts>& rows) {
        auto built = selectRecordsSetting::makeToString(rows, typesOf(name),
                                                        selectRecordsSetting::codeTable(texts_), "no:", "twice:");
        if (!built.text) return "not built: " + built.error;
        FilterRequest r;
        r.c_str = *built.text;
        OperationResult out = core().Select(name, r);
        if (out.kind != ResultKind::OK) return out.status;
        return pyhost::str(py("list")(get(name + "(Select)").attr("index")));
    }
    std::string value(const std::string& expr) {
        bind("f", get(F));
        bind("h", get(H));
        return pyhost::str(py(expr));
    }
};

TEST_F(RowDialogsEngine, FilterTextSelectsTheRows) {
    struct Case {
        const char* what;
        std::string frame;
        std::vector<selectRecordsSetting::RowTexts> rows;
        std::string labels;
    } cases[] = {
        {"a quote in a text value", F, {{"", "", "note", "等于", "it's", ""}}, "[10]"},
        {"a backslash in a text value", F, {{"", "", "note", "等于", "a\\b", ""}}, "[20]"},
        {"a value of the dedicated text type", F, {{"", "", "s", "等于", "x", ""}}, "[10, 30]"},
        {"a column named a'b\\c", F, {{"", "", "a'b\\c", "大于", "2", ""}}, "[20, 30, 40]"},
        {"several rows joined", F,
         {{"", "(", "n", "小于", "2", ""}, {"或者", "", "n", "大于", "3", ")"}, {"并且", "", "note", "不等于", "x", ""}},
         "[10, 40]"},
        {"numbered columns of a file without a header row", H,
         {{"", "", "0", "等于", "7", ""}, {"并且", "", "1", "不等于", "q", ""}}, "[2]"},
    };
    for (const auto& c : cases) EXPECT_EQ(select(c.frame, c.rows), c.labels) << c.what;
}

TEST_F(RowDialogsEngine, NewColumnRetypeAndRenameText) {
    // a new column from the numbered columns, by their shown text
    NewColumnRequest nc;
    nc.c_str = newColumnSetting::makeToString("sum", {{"", "0", "+", "0", ""}, {"", "", "*", "2", ""}}, typesOf(H));
    EXPECT_EQ(core().NewColumn(H, nc).kind, ResultKind::OK_Command);
    EXPECT_EQ(value("list(h['sum'])"), "[21, 24, 21]");
    // a column named a'b\c recomputed in place
    nc.c_str = newColumnSetting::makeToString("a'b\\c", {{"", "a'b\\c", "*", "2", ""}}, typesOf(F));
    EXPECT_EQ(core().NewColumn(F, nc).kind, ResultKind::OK_Command);
    EXPECT_EQ(value("list(f[\"a'b\\\\c\"])"), "[3.0, 5.0, 7.0, 9.0]");

    // retype the numbered column 0 to text and the a'b\c column to whole numbers
    const auto zh = retypeColumnsSetting::choices(texts_);
    const RetypeRequest rt = retypeColumnsSetting::makeRequest(pyvalues::labels(py("[0]")), {"字符串"}, zh);
    EXPECT_EQ(core().runCommand(H, rt.statement(0)).kind, ResultKind::OK_Command);
    EXPECT_EQ(value("list(h[0])"), "['7', '8', '7']");
    const RetypeRequest rf = retypeColumnsSetting::makeRequest(pyvalues::labels(py("[\"a'b\\\\c\"]")), {"整数"}, zh);
    EXPECT_EQ(core().runCommand(F, rf.statement(0)).kind, ResultKind::OK_Command);
    EXPECT_EQ(value("str(f[\"a'b\\\\c\"].dtype)"), "int64");

    // rename the numbered column 1 and leave column 0 (its entry empty)
    auto built = renameColumnsSetting::makeMap(pyvalues::labels(py("[0, 1]")), {"", "letter"},
                                               eng().columnLabels(H), "twice:");
    ASSERT_TRUE(built.map);
    RenameRequest rn;
    rn.name_dicts = *built.map;
    EXPECT_EQ(core().RenameColumns(H, rn).kind, ResultKind::OK);
    EXPECT_EQ(value("list(h.columns)"), "[0, 'letter', 'sum']");
}

TEST_F(RowDialogsEngine, ColumnTypesAndRowCells) {
    const ColumnTypes t = typesOf(F);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].type, "object");
    EXPECT_EQ(t[1].type, "int64");
    EXPECT_EQ(t[2].type, "string");
    EXPECT_EQ(t[3].label.text(), "a'b\\c");
    EXPECT_FALSE(eng().columnTypes("nothing.csv"));

    auto cells = [&](const std::string& name, const ParamValue& n) {
        const RowCells r = eng().rowCells(name, n);
        std::string out = r.found == RowCells::Found::None ? "none" : r.found == RowCells::Found::Several ? "several" : "";
        for (const auto& [label, cell] : r.cells) out += label.repr() + "=" + (cell ? *cell : "<null>") + ";";
        return out;
    };
    EXPECT_EQ(cells(F, 20), "'note'=a\\b;'n'=2;'s'=y;\"a'b\\\\c\"=2.5;");
    EXPECT_EQ(cells(F, 40), "'note'=<null>;'n'=4;'s'=<null>;\"a'b\\\\c\"=4.5;");
    EXPECT_EQ(cells(F, 0), "none");
    EXPECT_EQ(cells(F, WideInt{"123456789012345678901234567890"}), "none");
    EXPECT_EQ(cells("nothing.csv", 0), "none");
    put("dup.csv", "pd.DataFrame({'a': [1, 2, 3]}, index=[5, 5, 6])");
    EXPECT_EQ(cells("dup.csv", 5), "several");
    EXPECT_EQ(cells("dup.csv", 6), "'a'=3;");
}

TEST_F(RowDialogsEngine, RowEditKeepsTypesAndLeavesOutCells) {
    EditRowRequest r;
    r.row_number = 20;
    r.row_value_dict = {{pyvalues::label(py("'n'")), "5"}, {pyvalues::label(py("'note'")), "it's \\ new"}};
    EXPECT_EQ(core().EditRow(F, r).kind, ResultKind::OK_Command);
    EXPECT_EQ(value("str(f['n'].dtype)"), "int64");
    EXPECT_EQ(value("f.loc[20, 'n']"), "5");
    EXPECT_EQ(value("f.loc[20, 'note']"), "it's \\ new");
    // the cells left out of the map keep their values in an existing row
    EXPECT_EQ(value("f.loc[20, 's']"), "y");
    // a numbered column keeps its number as key; a new label adds a row
    EditRowRequest h;
    h.row_number = 9;
    h.row_value_dict = {{pyvalues::label(py("0")), "6"}};
    EXPECT_EQ(core().EditRow(H, h).kind, ResultKind::OK_Command);
    EXPECT_EQ(value("list(h.index)"), "[0, 1, 2, 9]");
    EXPECT_EQ(value("(str(h[0].dtype), h.loc[9, 0], pd.isna(h.loc[9, 1]))"), "('int64', 6, True)");
    // a label of thirty digits reaches the frame as the whole number it is
    h.row_number = WideInt{"123456789012345678901234567890"};
    EXPECT_EQ(core().EditRow(H, h).kind, ResultKind::OK_Command);
    EXPECT_EQ(value("h.index[-1] == 123456789012345678901234567890"), "True");
}

}  // namespace
