// Duplicated rows. dup.csv: rows 10, 13 and 15 are equal (their NaNs count as
// equal); row 14 repeats row 11 in column a only.
#include "ops_fixture.h"

namespace ops {
namespace {

// Runs the drop-duplicates and find-duplicates operations over small frames and checks that each
// answer names a derived frame while the source stays as it was. The two operations are paired on
// the same options: rows one of them removes are the rows the other shows. The helpers build the
// expected status text and the Python condition, and runTable registers the data afresh before
// each case, so no case depends on an earlier one.
const std::string D = "dup.csv";
const std::string DROP = "dup.csv(Drop_Duplicates)";
const std::string FIND = "dup.csv(Duplicated)";

// The arguments are spelled as Python prints them: an empty subset list shows as None, a filled
// one as ['a'], and keep=False as False.
std::string dropped(const std::string& subset, const std::string& keep) {
    return "剔除重复操作成功，剔除关键字为：" + subset + "\n剔除方式为：" + keep + "\n";
}
std::string found(const std::string& subset, const std::string& keep) {
    return "寻找重复操作成功，寻找关键字为：" + subset + "\n保留方式为：" + keep + "\n";
}
// The list is a Python literal, compared in order, so the original labels must survive without
// renumbering. runTable binds n and fetches src again after the operation. The equals call counts
// NaNs in the same place as equal, which column c needs.
std::string labels(const std::string& list) { return "list(reg[n].index) == " + list + " and src.equals(before)"; }

class Duplicates : public OpsTest {};

TEST_F(Duplicates, Table) {
    // Column a holds 1, 2, 3, 1, 2, 1, so comparing it alone with keep first finds 13, 14 and 15,
    // and the found rows still carry every column. Refused options must register nothing, hence
    // the "not in reg" checks; a frame without rows is answered before its options matter, so even
    // an unknown column with keep None gives OK.
    runTable({
        {"drop, whole rows, keep first", "Drop_Duplicates", {D}, "{'subset': [], 'keep': 'first'}", "OK",
         dropped("None", "first"), DROP, DROP, labels("[10, 11, 12, 14]")},
        {"find, whole rows, keep first", "Find_Duplicated", {D}, "{'subset': [], 'keep': 'first'}", "OK",
         found("None", "first"), FIND, FIND, labels("[13, 15]")},
        {"drop, keep last", "Drop_Duplicates", {D}, "{'subset': [], 'keep': 'last'}", "OK", dropped("None", "last"),
         DROP, DROP, labels("[11, 12, 14, 15]")},
        {"find, keep last", "Find_Duplicated", {D}, "{'subset': [], 'keep': 'last'}", "OK", found("None", "last"),
         FIND, FIND, labels("[10, 13]")},
        {"drop, keep none: every repeated row goes", "Drop_Duplicates", {D}, "{'subset': [], 'keep': False}", "OK",
         dropped("None", "False"), DROP, DROP, labels("[11, 12, 14]")},
        {"find, keep none: every repeated row shows", "Find_Duplicated", {D}, "{'subset': [], 'keep': False}", "OK",
         found("None", "False"), FIND, FIND, labels("[10, 13, 15]")},
        {"one compared column", "Find_Duplicated", {D}, "{'subset': ['a'], 'keep': 'first'}", "OK",
         found("['a']", "first"), FIND, FIND, labels("[13, 14, 15]") + " and list(reg[n].columns) == ['a', 'b', 'c']"},
        {"a column with missing values compared alone", "Drop_Duplicates", {D}, "{'subset': ['c'], 'keep': 'first'}",
         "OK", dropped("['c']", "first"), DROP, DROP, labels("[10, 11, 12, 14]")},
        {"no equal rows: drop keeps all, find is empty with the columns", "Find_Duplicated", {"a.csv"},
         "{'subset': [], 'keep': 'first'}", "OK", found("None", "first"), "a.csv(Duplicated)", "a.csv(Duplicated)",
         "reg[n].shape == (0, 2) and list(reg[n].columns) == ['k', 'x']"},
        {"no equal rows: drop", "Drop_Duplicates", {"a.csv"}, "{'subset': [], 'keep': 'first'}", "OK",
         dropped("None", "first"), "a.csv(Drop_Duplicates)", "a.csv(Drop_Duplicates)", "reg[n].equals(src)"},
        {"a compared column the frame does not have", "Drop_Duplicates", {D}, "{'subset': ['缺'], 'keep': 'first'}",
         "Exception", D + WRONG + "Index(['缺'], dtype='object')\n", "", "", "'dup.csv(Drop_Duplicates)' not in reg"},
        {"keep None", "Find_Duplicated", {D}, "{'subset': [], 'keep': None}", "Exception",
         D + WRONG + "keep must be either \"first\", \"last\" or False\n", "", "", "'dup.csv(Duplicated)' not in reg"},
        {"a frame without rows: an empty frame whatever the options", "Find_Duplicated", {"empty.csv"},
         "{'subset': ['缺'], 'keep': None}", "OK", found("['缺']", "None"), "empty.csv(Duplicated)",
         "empty.csv(Duplicated)", "reg[n].shape == (0, 2)"},
        {"a frame that is not registered", "Drop_Duplicates", {"无.csv"}, "{'subset': [], 'keep': 'first'}",
         "Exception", "无.csv" + WRONG + "'无.csv'\n", "", "", ""},
    });
}

}  // namespace
}  // namespace ops
