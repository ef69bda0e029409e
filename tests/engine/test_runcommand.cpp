// Typed commands: run types, outcomes, exact statuses, the command scope, the
// placeholder replacement and failures of every kind.
#include <optional>

#include "engine_fixture.h"

// The case table leaves the trailing members at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Runs typed commands through runCommand and compares the answers exactly, key by key. The label
// constants feed small builders that put together the expected status texts, and the case table
// joins these with the command as it reads after its placeholder was replaced by R. One loop gives
// each row a new source frame in an emptied registry, runs the command and then evaluates the
// row's Python condition on what is left behind. Separate tests cover errors thrown to the caller,
// an exit request, logging and the replacement on its own. R holds the name filename, not its
// value, so statuses show the lookup and not "a.csv".
const std::string R = "self.dataframe_dicts[filename]";
// The labels are compared character for character, so a change of wording in the engine has to be
// made here too. Mind the colons: commandDone, newColumnNote and runDone end in the full-width
// one, the labels ending in ":" use the ASCII one.
const std::string commandDone = "执行命令操作成功，命令为：";
const std::string sourceNote = "变化请查看源文件，若无赋值命令，则源文件无变化。";
const std::string newColumnNote = "结果存在新列：";
const std::string runDone = "运行成功：";
const std::string commandLabel = "命令:";
const std::string resultLabel = "执行结果为:";
const std::string errorLabel = "错误:";
const std::string messageLabel = "信息:";
const std::string unsupportedRunType = "不支持的运行类型:";

// Expected status of a value registered as a frame of its own. The source note is left out here,
// and cmd has to be given in its replaced form: "df.head(2)" is expected as R + ".head(2)".
std::string okNew(const std::string& cmd) { return commandDone + cmd + "\n"; }
// The line break after cmd is added even if the command ends in one, so the "for" case, whose text
// ends in "\n", has an empty line before the note.
std::string okCommand(const std::string& cmd) { return commandDone + cmd + "\n" + sourceNote + "\n"; }
// The column name stands between the command and the source note. It is fixed text, which is why a
// second column value overwrites the first one's column.
std::string okSeries(const std::string& cmd) {
    return commandDone + cmd + "\n" + newColumnNote + "Series_Result\n" + sourceNote + "\n";
}
// The frame name comes first because this kind of answer has no info key to carry it. The value is
// printed as str() gives it, without quotes around a text: the f-string case expects 3 rows, not
// {df}.
std::string okStatus(const std::string& cmd, const std::string& printed, const std::string& name = "a.csv") {
    return name + "\n" + runDone + "\n" + commandLabel + "\n" + cmd + "\n" + resultLabel + "\n" + printed + "\n";
}
// The name and the error label share the first line with nothing between them, as in "a.csv错误:",
// while okStatus breaks the line after the name. The message is the exception's own text, or its
// type name if it has none, as for MemoryError.
std::string failed(const std::string& cmd, const std::string& message, const std::string& name = "a.csv") {
    return name + errorLabel + "\n" + commandLabel + "\n" + cmd + "\n" + messageLabel + "\n" + message + "\n";
}

// Rows fill the members by position, so a new member belongs at the end with a default value; put
// anywhere else, it would shift the texts of the rows that are already there.
struct Case {
    const char* label;
    std::string c_str;
    std::string key_replace;
    std::string run_type;
    // No value leaves the key out of the parameters and the new name gets "(Command)". An empty
    // text is still sent and gives "a.csv()", so the two must not be merged into a plain string.
    std::optional<std::string> extend;  // to_filename_extend
    // "OK" goes with a newly registered frame, "OK_Command" with statements or a column stored in
    // the source frame, "OK_Status" with a printed value and "Exception" with a failure.
    std::string result;
    std::string status;
    std::string info;     // "" when the result has no info
    std::string newname;  // "" when the result has no newname
    // Evaluated after the command has run; an empty text skips the step.
    std::string check;    // Python condition over reg (the registry) and src (the frame "a.csv")
    // The name handed to runCommand. It does not alter src, which stays bound to "a.csv" even in
    // the row that runs on "a.csv(Command)".
    std::string source = "a.csv";
    // May use reg as well as src: the stacked suffix row registers its own source frame this way.
    std::string setup;    // Python statement over src, run before the command
};

// The source frame of every case: "a.csv" = a [1, 2, 3], b [4, 5, 6], labels 10, 20, 30.
const Case kCases[] = {
    {"frame value: registered under the new name", "df.head(2)", "df", "auto", {}, "OK", okNew(R + ".head(2)"),
     "a.csv(Command)", "a.csv(Command)", "reg['a.csv(Command)'].shape == (2, 2)"},
    {"running again replaces the derived frame", "df.head(1)", "df", "auto", {}, "OK", okNew(R + ".head(1)"),
     "a.csv(Command)", "a.csv(Command)", "reg['a.csv(Command)'].shape == (1, 2)"},
    {"bare placeholder: both names hold the same frame", "df", "df", "auto", {}, "OK", okNew(R), "a.csv(Command)",
     "a.csv(Command)", "reg['a.csv(Command)'] is reg['a.csv']"},
    {"derived frame of a derived frame: suffixes stack", "df.head(1)", "df", "auto", {}, "OK", okNew(R + ".head(1)"),
     "a.csv(Command)(Command)", "a.csv(Command)(Command)",
     "list(reg) == ['a.csv', 'a.csv(Command)', 'a.csv(Command)(Command)']", "a.csv(Command)",
     "reg['a.csv(Command)'] = src.head(2)"},
    {"column value: stored in Series_Result", "df['a'] * 2", "df", "auto", {}, "OK_Command",
     okSeries(R + "['a'] * 2"), "a.csv", "", "list(src['Series_Result']) == [2, 4, 6]"},
    {"column value: aligned by row label", "df['a'].iloc[::-1] + 0", "df", "auto", {}, "OK_Command",
     okSeries(R + "['a'].iloc[::-1] + 0"), "a.csv", "", "list(src['Series_Result']) == [1, 2, 3]"},
    {"column value: the command runs once", "df.attrs.setdefault('runs', []).append(1) or df['a']", "df", "auto", {},
     "OK_Command", okSeries(R + ".attrs.setdefault('runs', []).append(1) or " + R + "['a']"), "a.csv", "",
     "src.attrs['runs'] == [1] and list(src['Series_Result']) == [1, 2, 3]"},
    {"column value: an existing Series_Result is overwritten", "df['b'] + 0", "df", "auto", {}, "OK_Command",
     okSeries(R + "['b'] + 0"), "a.csv", "",
     "list(src.columns) == ['a', 'b', 'Series_Result'] and list(src['Series_Result']) == [4, 5, 6]", "a.csv",
     "src['Series_Result'] = 'old'"},
    {"statement: run as statements", "df['c'] = df['a'] + 1", "df", "auto", {}, "OK_Command",
     okCommand(R + "['c'] = " + R + "['a'] + 1"), "a.csv", "", "list(src['c']) == [2, 3, 4]"},
    {"statement: assigning the placeholder replaces the registered frame", "df = df[df.a > 1]", "df", "auto", {},
     "OK_Command", okCommand(R + " = " + R + "[" + R + ".a > 1]"), "a.csv", "", "list(src.index) == [20, 30]"},
    {"statement: the registry is reachable through self", "self.dataframe_dicts['b.csv'] = df.head(1)", "df", "auto",
     {}, "OK_Command", okCommand("self.dataframe_dicts['b.csv'] = " + R + ".head(1)"), "a.csv", "",
     "reg['b.csv'].shape == (1, 2)"},
    {"printed value: tuple", "df.shape", "df", "auto", {}, "OK_Status", okStatus(R + ".shape", "(3, 2)"), "", "", ""},
    {"printed value: print() answers None", "print(1)", "df", "auto", {}, "OK_Status", okStatus("print(1)", "None"),
     "", "", ""},
    {"printed value: list", "list(df.columns) + ['中文']", "df", "auto", {}, "OK_Status",
     okStatus("list(" + R + ".columns) + ['中文']", "['a', 'b', '中文']"), "", "", ""},
    {"printed value: dict with True and None", "{'n': len(df), 'ok': True, 'x': None}", "df", "auto", {},
     "OK_Status", okStatus("{'n': len(" + R + "), 'ok': True, 'x': None}", "{'n': 3, 'ok': True, 'x': None}"), "",
     "", ""},
    {"printed value: a frame inside a value", "[df.head(1)]", "df", "auto", {}, "OK_Status",
     okStatus("[" + R + ".head(1)]", "[    a  b\n10  1  4]"), "", "", ""},
    {"printed value: f-string fields are replaced", "f'{len(df)} rows, not {{df}}'", "df", "auto", {}, "OK_Status",
     okStatus("f'{len(" + R + ")} rows, not {{df}}'", "3 rows, not {df}"), "", "", ""},
    {"scope: local names", "(filename, to_filename, params_dict['run_type'], key_replace_, run_type_, result_type, "
     "the_new_column_name, type(self).__name__)",
     "df", "auto", {}, "OK_Status",
     okStatus("(filename, to_filename, params_dict['run_type'], key_replace_, run_type_, result_type, "
              "the_new_column_name, type(self).__name__)",
              "('a.csv', 'a.csv(Command)', 'auto', 'df', 'auto', 'ShowInNewFile', '', 'Engine')"),
     "", "", ""},
    {"scope: global names", "(pd.__name__, np.__name__, os.sep, sqlite3.__name__, logging.__name__, xorbits)", "df",
     "auto", {}, "OK_Status",
     okStatus("(pd.__name__, np.__name__, os.sep, sqlite3.__name__, logging.__name__, xorbits)",
              "('pandas', 'numpy', '/', 'sqlite3', 'logging', None)"),
     "", "", ""},
    {"names bound by a command end with its run (1)", "x = 5", "df", "auto", {}, "OK_Command", okCommand("x = 5"),
     "a.csv", "", ""},
    {"names bound by a command end with its run (2)", "x", "df", "auto", {}, "Exception",
     failed("x", "name 'x' is not defined"), "", "", ""},
    {"eval: column becomes a one-column frame", "df['a']", "df", "eval", {}, "OK", okNew(R + "['a']"),
     "a.csv(Command)", "a.csv(Command)", "list(reg['a.csv(Command)'].columns) == ['a']"},
    {"eval: other value printed", "df['a'].sum()", "df", "eval", {}, "OK_Status",
     okStatus(R + "['a'].sum()", "6"), "", "", ""},
    {"eval: a statement is a syntax error", "df['c'] = 1", "df", "eval", {}, "Exception",
     failed(R + "['c'] = 1", "invalid syntax (<string>, line 1)"), "", "", "'c' not in src.columns"},
    {"eval: blanks around an expression are ignored", "  df.shape \t", "df", "eval", {}, "OK_Status",
     okStatus("  " + R + ".shape \t", "(3, 2)"), "", "", ""},
    {"extract: a statement is a syntax error", "df['c'] = 1", "df", "extract", {}, "Exception",
     failed(R + "['c'] = 1", "invalid syntax (<string>, line 1)"), "", "", "'c' not in src.columns"},
    {"extract: frame value as auto", "df.tail(1)", "df", "extract", {}, "OK", okNew(R + ".tail(1)"),
     "a.csv(Command)", "a.csv(Command)", "list(reg['a.csv(Command)'].index) == [30]"},
    {"extract: column value as auto", "df['b'] - df['a']", "df", "extract", {}, "OK_Command",
     okSeries(R + "['b'] - " + R + "['a']"), "a.csv", "", "list(src['Series_Result']) == [3, 3, 3]"},
    {"exec: statements", "for i in range(2):\n    df['c' + str(i)] = i\n", "df", "exec", {}, "OK_Command",
     okCommand("for i in range(2):\n    " + R + "['c' + str(i)] = i\n"), "a.csv", "",
     "list(src.columns) == ['a', 'b', 'c0', 'c1']"},
    {"exec: a leading blank is an unexpected indent", " df['c'] = 1", "df", "exec", {}, "Exception",
     failed(" " + R + "['c'] = 1", "unexpected indent (<string>, line 1)"), "", "", ""},
    {"auto: blanks and tabs around an expression are ignored", " \tdf.head(1)\t ", "df", "auto", {}, "OK",
     okNew(" \t" + R + ".head(1)\t "), "a.csv(Command)", "a.csv(Command)", ""},
    {"tool label names the new frame", "df.sample(2, random_state=1)", "df", "auto", "抽样记录", "OK",
     okNew(R + ".sample(2, random_state=1)"), "a.csv(抽样记录)", "a.csv(抽样记录)", ""},
    {"empty extension gives an empty pair of parentheses", "df.head(1)", "df", "auto", "", "OK",
     okNew(R + ".head(1)"), "a.csv()", "a.csv()", ""},
    {"other placeholder: replaced as a whole name", "__df_replace_key__['c'] = 7", "__df_replace_key__", "exec", {},
     "OK_Command", okCommand(R + "['c'] = 7"), "a.csv", "", "list(src['c']) == [7, 7, 7]"},
    {"other placeholder: a column value fails on the name df", "__df_replace_key__['a'] + 1", "__df_replace_key__",
     "auto", {}, "Exception", failed(R + "['a'] + 1", "name 'df' is not defined"), "", "",
     "'Series_Result' not in src.columns"},
    {"empty placeholder: the text runs as written", R + ".head(1)", "", "auto", {}, "OK", okNew(R + ".head(1)"),
     "a.csv(Command)", "a.csv(Command)", ""},
    {"empty placeholder: a column value fails on the name df", R + "['a']", "", "auto", {}, "Exception",
     failed(R + "['a']", "name 'df' is not defined"), "", "", ""},
    {"placeholder: not inside names, strings, comments or numbers",
     "df['dfx'] = df['a'] * 10\npdf = df['dfx'].sum()  # df\ndf['pdf'] = pdf + 0xdf", "df", "exec", {},
     "OK_Command",
     okCommand(R + "['dfx'] = " + R + "['a'] * 10\npdf = " + R + "['dfx'].sum()  # df\n" + R +
               "['pdf'] = pdf + 0xdf"),
     "a.csv", "", "list(src['dfx']) == [10, 20, 30] and list(src['pdf']) == [283, 283, 283]"},
    {"placeholder: not as an attribute or keyword name", "df.assign(df=1).df.sum()", "df", "auto", {}, "OK_Status",
     okStatus(R + ".assign(df=1).df.sum()", "3"), "", "", ""},
    {"exit() is answered as a failure", "exit()", "df", "auto", {}, "Exception", failed("exit()", "None"), "", "", ""},
    {"quit(3) is answered as a failure", "quit(3)", "df", "auto", {}, "Exception", failed("quit(3)", "3"), "", "",
     ""},
    {"raise SystemExit is answered as a failure", "raise SystemExit", "df", "auto", {}, "Exception",
     failed("raise SystemExit", "SystemExit"), "", "", ""},
    {"an exception without text is named by its type", "raise MemoryError", "df", "auto", {}, "Exception",
     failed("raise MemoryError", "MemoryError"), "", "", ""},
    {"sys.exit in statements is answered as a failure", "import sys\nsys.exit(2)", "df", "exec", {}, "Exception",
     failed("import sys\nsys.exit(2)", "2"), "", "", ""},
    {"KeyboardInterrupt is answered as a failure", "raise KeyboardInterrupt('stop')", "df", "auto", {}, "Exception",
     failed("raise KeyboardInterrupt('stop')", "stop"), "", "", ""},
    {"unknown run type (case-sensitive)", "df.head()", "df", "AUTO", {}, "Exception",
     "a.csv" + errorLabel + "\n" + commandLabel + "\n" + R + ".head()\n" + messageLabel + "\n" + unsupportedRunType +
         "\n",
     "", "", "'a.csv(Command)' not in reg"},
    {"missing column: the key in quotes", "df['zz']", "df", "auto", {}, "Exception", failed(R + "['zz']", "'zz'"),
     "", "", ""},
    {"syntax error: line number of the statement", "x = 1\ny = (", "df", "exec", {}, "Exception",
     failed("x = 1\ny = (", "'(' was never closed (<string>, line 2)"), "", "", ""},
    {"auto: a syntax error comes from the statement run", "df.head(", "df", "auto", {}, "Exception",
     failed(R + ".head(", "'(' was never closed (<string>, line 1)"), "", "", ""},
    {"no frame is registered when the evaluation fails", "df.head(1) + undefined_name", "df", "auto", {},
     "Exception", failed(R + ".head(1) + undefined_name", "name 'undefined_name' is not defined"), "", "",
     "'a.csv(Command)' not in reg"},
    {"statements before the failing one keep their effects", "df['c'] = 1\nundefined_name", "df", "exec", {},
     "Exception", failed(R + "['c'] = 1\nundefined_name", "name 'undefined_name' is not defined"), "", "",
     "'c' in src.columns"},
};

class RunCommand : public EngineTest {};

// Rows do not share frames, but their order still counts for the pair about bound names: the first
// runs x = 5, and only after that does the NameError of the second show that x was dropped.
TEST_F(RunCommand, CasesInOrder) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        // Empties the registry in place. A derived frame left from an earlier row would break
        // conditions such as "'a.csv(Command)' not in reg" or the exact list of names.
        eng().dataframe_dicts.clear();
        // Built anew for each row because commands change it in place. The labels differ from the
        // positions so that alignment shows: the reversed column holds 3, 2, 1 under 30, 20, 10
        // and is stored as 1, 2, 3.
        put("a.csv", "pd.DataFrame({'a': [1, 2, 3], 'b': [4, 5, 6]}, index=[10, 20, 30])");
        // Bound once per row, yet the condition sees frames the command adds later, since reg
        // stands for the engine's dict itself.
        bind("reg", eng().dataframe_dicts);
        bind("src", get("a.csv"));
        // Has to run after reg and src are bound and before the command, which may need the frame
        // or column made here.
        if (!c.setup.empty()) pyExec(c.setup);

        py::dict p;
        p["c_str"] = c.c_str;
        p["key_replace"] = c.key_replace;
        p["run_type"] = c.run_type;
        // Asks whether a value is present, not whether it is empty, so the row with "" does send
        // the key.
        if (c.extend) p["to_filename_extend"] = *c.extend;
        PyResult r = eng().runCommand(c.source, p);

        EXPECT_EQ(pyresult::kind(r), c.result);
        EXPECT_EQ(pyresult::status(r), c.status);
        EXPECT_EQ(pyresult::infoName(r), c.info);
        // The name reads as "" when the key is absent, so the comparison above cannot tell a
        // missing key from an empty one. This check can, and the one for newname does the same.
        EXPECT_EQ(pyresult::has(r, "info"), !c.info.empty());
        EXPECT_EQ(pyresult::text(r, "newname"), c.newname);
        EXPECT_EQ(pyresult::has(r, "newname"), !c.newname.empty());
        // Keys in the order result, status, info, newname.
        py::list keys = py::list(r.attr("keys")());
        // Result and status are in the answer of every row, so these two places can be read
        // whatever the outcome.
        EXPECT_EQ(pyhost::str(keys[0]), "result");
        EXPECT_EQ(pyhost::str(keys[1]), "status");
        if (!c.check.empty()) {
            // Looked up again because a command may put another object under the name: after "df =
            // df[df.a > 1]" the earlier binding would still show three rows instead of the two
            // labelled 20 and 30.
            bind("src", get("a.csv"));
            EXPECT_TRUE(py(c.check).cast<bool>()) << c.check;
        }
    }
}

// An unknown source is answered like a failing command and not thrown. The message is the key in
// quotes, as a KeyError prints it, and the status opens with the name that was asked for.
TEST_F(RunCommand, SourceFrameNotRegistered) {
    py::dict p;
    p["c_str"] = "df.head()";
    p["key_replace"] = "df";
    p["run_type"] = "auto";
    PyResult r = eng().runCommand("nofile", p);
    EXPECT_EQ(pyresult::kind(r), "Exception");
    EXPECT_EQ(pyresult::status(r), failed(R + ".head()", "'nofile'", "nofile"));
}

// A command that fails is answered in the result, but parameters that are incomplete or of the
// wrong type throw out of runCommand, so callers must supply all three keys themselves.
TEST_F(RunCommand, MissingOrMistypedKeysAreTheCallersError) {
    put("a.csv", "pd.DataFrame({'a': [1]})");
    // Each round starts from a complete set and takes out one key, so a throw can only come from
    // that key.
    for (const char* drop : {"c_str", "key_replace", "run_type"}) {
        py::dict p;
        p["c_str"] = "df";
        p["key_replace"] = "df";
        p["run_type"] = "auto";
        // The key was set just above, so the deletion cannot fail for want of it and its return
        // value is not needed.
        PyDict_DelItemString(p.ptr(), drop);
        EXPECT_THROW(eng().runCommand("a.csv", p), py::error_already_set) << drop;
    }
    py::dict p;
    p["c_str"] = "df";
    p["key_replace"] = "df";
    p["run_type"] = "auto";
    p["to_filename_extend"] = 5;
    // The wider type accepts both a Python error and a failed pybind11 conversion, which share
    // only this base.
    EXPECT_THROW(eng().runCommand("a.csv", p), std::exception);
    // The number must not be turned into text and used as a suffix.
    EXPECT_FALSE(has("a.csv(5)"));
}

// The exit request goes through "exec" here, whereas the table sends it through "auto". The second
// command then shows that the same engine and frame still work: 1 + 2 is printed as 3.
TEST_F(RunCommand, TheProgramRunsOnAfterAnExitRequest) {
    put("a.csv", "pd.DataFrame({'a': [1, 2]})");
    py::dict p;
    p["c_str"] = "exit()";
    p["key_replace"] = "df";
    p["run_type"] = "exec";
    EXPECT_EQ(pyresult::kind(eng().runCommand("a.csv", p)), "Exception");
    p["c_str"] = "df.a.sum()";
    p["run_type"] = "auto";
    PyResult r = eng().runCommand("a.csv", p);
    EXPECT_EQ(pyresult::kind(r), "OK_Status");
    EXPECT_EQ(pyresult::status(r), okStatus(R + ".a.sum()", "3"));
    // A Python error left pending would surface later in some unrelated call, so the indicator has
    // to be clear once the failure was answered.
    EXPECT_FALSE(PyErr_Occurred());
}

TEST_F(RunCommand, CommandIsLogged) {
    put("a.csv", "pd.DataFrame({'a': [1]})");
    py::dict p;
    p["c_str"] = "df.shape";
    p["key_replace"] = "df";
    p["run_type"] = "auto";
    // Must exist before the command runs. It takes file descriptor 2 itself, so the log line is
    // caught whichever stream object writes it.
    testutil::CaptureFd err(2);
    eng().runCommand("a.csv", p);
    std::string text = err.text();
    // The search begins at "::INFO::", which leaves whatever the logger writes before it open. The
    // command is logged after replacement, and "runComand" is matched letter for letter as the log
    // spells it.
    EXPECT_NE(text.find("::INFO::Pandas runComand 构建的命令为：" + R + ".shape\n"), std::string::npos) << text;
}

// The placeholder is replaced where it stands as a whole Python name.
TEST(Placeholder, ReplacedAsAWholeNameOnly) {
    // The rows mark the borders of the rule. Attribute and keyword names, strings, comments and
    // number digits stay, while fields of an f-string are replaced, even one nested in a format
    // such as {df.x}, and doubled braces are not. Text that does not parse, such as "df[", is
    // still replaced, so its syntax error comes up when it is run.
    struct {
        const char* text;
        // Need not be a valid Python name, as the row with "{df}" shows; an empty key leaves the
        // text as it is.
        const char* key;
        // A std::string, unlike the two literals, because it is joined from R when the test runs.
        std::string want;
    } cases[] = {
        {"df.head()", "df", R + ".head()"},
        {"df['pdf'] + pdf", "df", R + "['pdf'] + pdf"},
        {"df1 + df + df_2 + _df", "df", "df1 + " + R + " + df_2 + _df"},
        {"x = 'df'; y = \"df\"; z = '''df'''", "df", "x = 'df'; y = \"df\"; z = '''df'''"},
        {"0x1df + 1e5 + 0xdf", "df", "0x1df + 1e5 + 0xdf"},
        {"df  # df here", "df", R + "  # df here"},
        {"df.df + x.df", "df", R + ".df + x.df"},
        {"f(df=df)", "df", "f(df=" + R + ")"},
        {"df = df[df.a != df.b]", "df", R + " = " + R + "[" + R + ".a != " + R + ".b]"},
        {"f'{df.shape} {{df}} {df[\"a\"].sum():>{df.x}} {df!r}'", "df",
         "f'{" + R + ".shape} {{df}} {" + R + "[\"a\"].sum():>{" + R + ".x}} {" + R + "!r}'"},
        {"rb'df' + df", "df", "rb'df' + " + R},
        {"(df\n .head())", "df", "(" + R + "\n .head())"},
        {"if True:\n    df['c'] = 1\n", "df", "if True:\n    " + R + "['c'] = 1\n"},
        {"中文 = df['列']", "df", "中文 = " + R + "['列']"},
        {"df[", "df", R + "["},
        {"__df_replace_key__['a'] = __df_replace_key__['b']", "__df_replace_key__", R + "['a'] = " + R + "['b']"},
        {"df.head()", "", "df.head()"},
        {"{df}.x", "{df}", R + ".x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Called on the class without an engine or a frame, so a failure here lies in the
        // replacement and not in running the command.
        EXPECT_EQ(PyCore::replacePlaceholder(c.text, c.key), c.want);
    }
}

}  // namespace
