// vaex.expression.Expression: a column or a computed column of a frame.
// Operators build SQL that DuckDB evaluates when the values are read;
// comparisons answer False (and != True) where a value is missing, as pandas
// does, so that a condition never drops or keeps a row by accident.
#include <pybind11/stl.h>

#include <charconv>
#include <cmath>

#include "mycore/DuckDatabase.h"
#include "mycore/DuckFrameModule.h"
#include "mycore/DuckPandas.h"

using namespace pybind11::literals;

namespace duckmodule {
namespace {

// Rows read per round by apply() and by iteration, so that neither reads the whole column in one
// go. The end asked for may lie past the last row: with 100000 rows the rounds ask for 0 to 65536,
// then 65536 to 131072.
constexpr int64_t kBatch = 65536;

// One side of an operator, ready to be pasted into a larger statement. The params must stay in the
// order of the "?" marks in sql, since binding goes by position; text marks a VARCHAR side, which
// turns + into concatenation.
struct Operand {
    std::string sql;
    DuckParams params;
    std::string label;
    bool text = false;
};

// Turns a Python or numpy scalar into a value DuckDB can take, or answers nullopt so that the
// caller chooses the error. None becomes the empty variant, which is a value and not a failure.
std::optional<DuckValue> scalar(const py::handle& v) {
    if (v.is_none()) return DuckValue(std::monostate{});
    // Tested before int, because Python's bool is a subclass of int and True would otherwise
    // become 1.
    if (py::isinstance<py::bool_>(v)) return DuckValue(v.cast<bool>());
    if (py::isinstance<py::int_>(v)) {
        try {
            return DuckValue(v.cast<int64_t>());
        } catch (const py::cast_error&) {
            // A whole number outside 64 bits is kept as a double, so 2**63 passes but large values
            // lose their last digits.
            return DuckValue(v.cast<double>());
        }
    }
    if (py::isinstance<py::float_>(v)) return DuckValue(v.cast<double>());
    if (py::isinstance<py::str>(v)) return DuckValue(v.cast<std::string>());
    py::module_ np = py::module_::import("numpy");
    // numpy scalars that are not also Python floats or strings (int64, float32, bool_) are
    // unwrapped by item() and go through the same tests once more.
    if (py::isinstance(v, np.attr("generic"))) return scalar(v.attr("item")());
    return std::nullopt;
}

// Makes the right-hand side for an operator on self, from another expression or from a scalar. Two
// expressions combine only when they stand on the same rows, because their SQL is evaluated side
// by side in one row; a scalar becomes a literal made by self's origin.
Operand operand(PyExpr& self, const py::handle& other) {
    if (py::isinstance<PyExpr>(other)) {
        PyExpr& e = other.cast<PyExpr&>();
        if (e.expr.rows != self.expr.rows)
            throw py::value_error("the expressions belong to different rows (frames); assign one into the other's "
                                  "frame first");
        return {e.expr.sql, e.expr.params, e.label, e.typeOf() == DUCKDB_TYPE_VARCHAR};
    }
    auto v = scalar(other);
    if (!v) throw py::type_error("cannot combine an expression with " + py::str(py::type::of(other)).cast<std::string>());
    DuckExpr lit = self.origin.literal(*v);
    return {lit.sql, lit.params, py::repr(other).cast<std::string>(), std::holds_alternative<std::string>(*v)};
}

// Wraps new SQL as an expression with the origin and rows of base, which is what lets the result
// be combined with base again. Nothing is evaluated here. The params must match the "?" marks of
// sql in number and order.
PyExpr derived(const PyExpr& base, std::string sql, DuckParams params, std::string label) {
    PyExpr e{base.origin, DuckExpr{std::move(sql), std::move(params), base.expr.rows}, std::move(label)};
    return e;
}

Operand self_(PyExpr& e) { return {e.expr.sql, e.expr.params, e.label, e.typeOf() == DUCKDB_TYPE_VARCHAR}; }

// Appends b after a. Callers pass the parts in the order in which their SQL is written, and repeat
// a part's params each time its SQL is repeated.
DuckParams join(const DuckParams& a, const DuckParams& b) {
    DuckParams out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// `a op b` where op is one of + - * / // % ** == != < <= > >= & |.
PyExpr binary(PyExpr& self, const py::handle& other, const std::string& op, bool reflected) {
    Operand a = self_(self), b = operand(self, other);
    // For 10 - e Python calls e.__rsub__(10), so self is the right-hand side. Swapping whole
    // operands before any SQL is written keeps text, params and label together and gives (10 - e).
    if (reflected) std::swap(a, b);
    std::string l = a.sql, r = b.sql, sql;
    // Joined after the swap, so the left side's params come first, as its SQL does in every form
    // below.
    DuckParams p = join(a.params, b.params);
    if (op == "+" && (a.text || b.text)) sql = "(CAST(" + l + " AS VARCHAR) || CAST(" + r + " AS VARCHAR))";
    else if (op == "+" || op == "-" || op == "*" || op == "/") sql = "(" + l + " " + op + " " + r + ")";
    else if (op == "//") sql = "floor(" + l + " / " + r + ")";
    else if (op == "%") {
        // the remainder with the divisor's sign, as in Python; whole numbers stay whole
        sql = "(((" + l + " % " + r + ") + " + r + ") % " + r + ")";
        // With -7 % 3 DuckDB's remainder is -1, then -1 + 3 = 2 and 2 % 3 = 2; with 7 % -3 it is
        // 1, then -2, and -2 stays. The SQL reads l, r, r, r, so b's params are added twice more
        // after the first join.
        p = join(join(p, b.params), b.params);  // the divisor appears three times
    }
    else if (op == "**") sql = "pow(" + l + ", " + r + ")";
    else if (op == "==") sql = "coalesce(" + l + " = " + r + ", false)";
    else if (op == "!=") sql = "coalesce(" + l + " <> " + r + ", true)";
    else if (op == "<" || op == "<=" || op == ">" || op == ">=") sql = "coalesce(" + l + " " + op + " " + r + ", false)";
    else if (op == "&") sql = "(coalesce(CAST(" + l + " AS BOOLEAN), false) AND coalesce(CAST(" + r + " AS BOOLEAN), false))";
    else if (op == "|") sql = "(coalesce(CAST(" + l + " AS BOOLEAN), false) OR coalesce(CAST(" + r + " AS BOOLEAN), false))";
    else throw py::value_error("unknown operator " + op);
    // Every operand sits in parentheses in the label, so a nested expression shows the order in
    // which it was built.
    return derived(self, sql, p, "(" + a.label + " " + op + " " + b.label + ")");
}

// The DuckDB type an astype() target names.
std::string castTarget(const py::handle& t) {
    // Accepts Python's own types, a name as text, a numpy type through its __name__, or a dtype
    // object through its str(). All of them come down to one name that is looked up below.
    py::module_ builtins = py::module_::import("builtins");
    std::string name;
    if (t.is(builtins.attr("str"))) name = "str";
    else if (t.is(builtins.attr("int"))) name = "int";
    else if (t.is(builtins.attr("float"))) name = "float";
    else if (t.is(builtins.attr("bool"))) name = "bool";
    else if (py::isinstance<py::str>(t)) name = t.cast<std::string>();
    else if (py::hasattr(t, "__name__")) name = py::str(t.attr("__name__"));
    else name = py::str(t);
    if (name == "str" || name == "string" || name == "object" || name == "str_") return "VARCHAR";
    if (name == "int" || name == "int64" || name == "Int64") return "BIGINT";
    if (name == "int32") return "INTEGER";
    if (name == "int16") return "SMALLINT";
    if (name == "int8") return "TINYINT";
    if (name == "float" || name == "float64") return "DOUBLE";
    if (name == "float32") return "FLOAT";
    if (name == "bool" || name == "bool_") return "BOOLEAN";
    // Only the start is compared, so datetime64[ns] and datetime64[us] both give TIMESTAMP and the
    // unit is dropped.
    if (name.rfind("datetime64", 0) == 0) return "TIMESTAMP";
    throw py::type_error("cannot convert a column to " + name);
}

// Builds the cast as SQL, with two source types treated apart to give Python's results. The source
// type has to be known for that, so typeOf() is asked before the SQL is chosen.
PyExpr astype(PyExpr& e, const py::handle& t) {
    std::string target = castTarget(t);
    duckdb_type from = e.typeOf();
    const std::string& s = e.expr.sql;
    std::string sql;
    DuckParams p = e.expr.params;
    if (target == "VARCHAR" && from == DUCKDB_TYPE_BOOLEAN) {
        // DuckDB's own cast would write 'true' and 'false' in lower case. A missing value meets
        // neither WHEN and stays missing, as there is no ELSE.
        sql = "CASE WHEN " + s + " THEN 'True' WHEN NOT " + s + " THEN 'False' END";
        // The expression stands twice in the CASE, so its params are bound twice.
        p = join(p, e.expr.params);
    } else if ((target == "BIGINT" || target == "INTEGER" || target == "SMALLINT" || target == "TINYINT") &&
               (from == DUCKDB_TYPE_DOUBLE || from == DUCKDB_TYPE_FLOAT)) {
        // A plain cast in DuckDB rounds to the nearest whole number: 2.7 would become 3, while
        // trunc gives 2, and -2.7 gives -2.
        sql = "CAST(trunc(" + s + ") AS " + target + ")";  // as Python's int() does
    } else {
        // A value that does not fit the target, such as 300 for TINYINT or 'abc' for BIGINT, makes
        // the statement fail when the values are read, not here.
        sql = "CAST(" + s + " AS " + target + ")";
    }
    PyExpr out = derived(e, sql, p, e.label + ".astype(" + py::repr(t).cast<std::string>() + ")");
    return out;
}

py::list tolist(PyExpr& e) {
    DuckResult r = e.origin.values(e.expr, 0, e.origin.length());
    return duckpandas::toList(r);
}

// Reads all rows into pandas under the label as column name, then picks that column by the same
// label. to_numpy, values, unique and value_counts go through here, so each of them loads the
// whole column into memory.
py::object series(PyExpr& e) {
    DuckResult r = e.origin.values(e.expr, 0, e.origin.length());
    return duckpandas::toPandas(r, {e.label}, 0)[py::str(e.label)];
}

// A value of one aggregate over the expression's rows.
py::object aggregate(PyExpr& e, const std::string& fn) {
    DuckParams params;
    // The expression becomes the only column of a frame over its rows, and the outer SELECT
    // addresses it as c0. anyOrderSql() is enough because none of these aggregates depends on row
    // order; it also fills params, so it has to run before the query.
    std::string inner = DuckFrame(e.expr.rows, {DuckColumn{"v", e.expr.sql, e.expr.params, DUCKDB_TYPE_INVALID}})
                            .anyOrderSql(params);
    // SQL aggregates skip missing values. Over no rows count and nunique give 0 while the others
    // give NULL, as do stddev_samp and var_samp over a single value.
    std::string call = fn == "nunique" ? "count(DISTINCT c0)" : fn + "(c0)";
    // sums of whole numbers stay whole numbers (DuckDB widens them to 128 bits)
    if (fn == "sum" && duckIsInteger(e.typeOf())) call = "CAST(sum(c0) AS BIGINT)";
    DuckResult r = DuckDatabase::shared().query("SELECT " + call + " FROM (" + inner + ")", params);
    py::list l = duckpandas::toList(r);
    return l.size() ? py::object(l[0]) : py::object(py::none());
}

// Calls fn on each value at once, batch by batch in row order, unlike the operators, which only
// build SQL. The results are gathered in a Python list and made into a new frame, and the answer
// belongs to that frame, so operand() checks its rows against e's before the two can be combined.
PyExpr applied(PyExpr& e, const py::object& fn) {
    py::list results;
    int64_t n = e.origin.length();
    for (int64_t b = 0; b < n; b += kBatch) {
        DuckResult r = e.origin.values(e.expr, b, b + kBatch);
        for (auto v : duckpandas::toList(r)) results.append(fn(v));
    }
    DuckFrame values = duckpandas::fromValues(results);
    PyExpr out{values, values.column("value"), e.label + ".apply(...)"};
    return out;
}

// The state of one Python for loop: buffer holds the current batch, at is the position in it, and
// next is the first row not yet asked for. Each __iter__ call makes its own, so nested loops over
// one expression do not disturb each other.
struct Iterator {
    PyExpr e;
    int64_t next = 0;
    py::list buffer;
    size_t at = 0;
};

struct StrAccessor {
    PyExpr e;
};

// Shared end of the string methods. The sql must contain the expression once, ahead of the "?"
// marks for extra, because the expression's params are bound first.
PyExpr strCall(StrAccessor& s, const std::string& sql, DuckParams extra, const std::string& what) {
    DuckParams p = join(s.e.expr.params, extra);
    return derived(s.e, sql, p, s.e.label + ".str." + what);
}

}  // namespace

void bindExpression(py::module_& m, py::module_& expression) {
    auto cls = py::class_<PyExpr>(expression, "Expression");
    cls.def("__repr__", [](PyExpr& e) { return printExpr(e); })
        .def("__str__", [](PyExpr& e) { return printExpr(e); })
        .def("__len__", [](PyExpr& e) { return e.origin.length(); })
        .def("__bool__", [](PyExpr&) -> bool {
            // Python asks for a truth value in "a and b", in "if e" and in 0 < e < 5, which means
            // (0 < e) and (e < 5). Raising stops these from silently keeping just one of the
            // conditions.
            throw py::value_error("The truth value of an expression is ambiguous: compare it, or use & and |");
        })
        .def_property_readonly("expression", [](PyExpr& e) { return e.label; })
        .def_property_readonly("dtype", [](PyExpr& e) { return duckTypeName(e.typeOf()); })
        .def("tolist", &tolist)
        .def("to_pandas_series", &series)
        .def("to_numpy", [](PyExpr& e) { return series(e).attr("to_numpy")(); })
        .def_property_readonly("values", [](PyExpr& e) { return series(e).attr("to_numpy")(); })
        .def("apply", [](PyExpr& e, const py::object& fn, const py::kwargs&) { return applied(e, fn); }, "f"_a)
        .def("astype", &astype, "dtype"_a)
        .def("isna", [](PyExpr& e) { return derived(e, "(" + e.expr.sql + " IS NULL)", e.expr.params, e.label + ".isna()"); })
        .def("isnull", [](PyExpr& e) { return derived(e, "(" + e.expr.sql + " IS NULL)", e.expr.params, e.label + ".isnull()"); })
        .def("notna", [](PyExpr& e) { return derived(e, "(" + e.expr.sql + " IS NOT NULL)", e.expr.params, e.label + ".notna()"); })
        .def("fillna", [](PyExpr& e, const py::object& v) {
            // Going through operand() lets the filler be another expression on the same rows as
            // well as a scalar, so gaps in one column can be filled from a second.
            Operand o = operand(e, v);
            return derived(e, "coalesce(" + e.expr.sql + ", " + o.sql + ")", join(e.expr.params, o.params),
                           e.label + ".fillna(" + o.label + ")");
        })
        .def("isin", [](PyExpr& e, const py::iterable& values) {
            // Copied first because the iterable may be a generator, which can be walked only once,
            // and the number of items decides the form of the test.
            std::vector<py::object> all;
            for (auto v : values) all.push_back(py::reinterpret_borrow<py::object>(v));
            // Without items no opening parenthesis would be written, and the one closed further
            // down would make invalid SQL.
            if (all.empty()) return derived(e, "false", {}, e.label + ".isin([])");
            // A short list is written as comparisons. DuckDB runs a longer
            // list as a join, whose rows come in any order when several
            // threads read; its numbers and texts travel as bound lists
            // (numbers as their exact text, cast back), and frames reading
            // such a test order their rows by position.
            constexpr size_t kCompared = 256;
            std::string test;
            DuckParams p;
            // Adds one comparison to the OR chain; the first one opens the parenthesis. Since test
            // and p grow together, the params stay in the order of the text, the expression's own
            // before the item's each time.
            auto compare = [&](const Operand& item) {
                test += (test.empty() ? "(" : " OR ") + e.expr.sql + " = " + item.sql;
                p = join(join(p, e.expr.params), item.params);
            };
            if (all.size() <= kCompared) {
                for (const auto& v : all) compare(operand(e, v));
            } else {
                // One list per kind, because all elements of a DuckDB list share one type.
                // Booleans, None and expressions fit none of the three and are still compared one
                // by one.
                DuckTextList whole, real, text;
                for (const auto& v : all) {
                    auto s = py::isinstance<PyExpr>(v) ? std::nullopt : scalar(v);
                    if (s && std::holds_alternative<int64_t>(*s)) {
                        whole.push_back(std::to_string(std::get<int64_t>(*s)));
                    } else if (s && std::holds_alternative<double>(*s)) {
                        double d = std::get<double>(*s);
                        char buf[64];
                        auto r = std::to_chars(buf, buf + sizeof buf, d);  // the shortest exact text
                        // NaN and the infinities get fixed spellings, because to_chars may write a
                        // sign before nan.
                        real.push_back(std::isnan(d) ? "nan" : std::isinf(d) ? (d > 0 ? "inf" : "-inf")
                                                                            : std::string(buf, r.ptr));
                    } else if (s && std::holds_alternative<std::string>(*s)) {
                        text.push_back(std::get<std::string>(*s));
                    } else {
                        compare(operand(e, v));
                    }
                }
                // Adds one membership test for a kind of value and skips a kind that has no items.
                // The whole list is a single parameter, bound after the expression's params, so
                // 10000 numbers need one "?" mark.
                auto listed = [&](DuckTextList& list, const char* type) {
                    if (list.empty()) return;
                    test += (test.empty() ? "(" : " OR ") +
                            duckInListSql(e.expr.sql, std::string("CAST(CAST(? AS VARCHAR[]) AS ") + type + "[])");
                    p = join(p, e.expr.params);
                    p.push_back(std::move(list));
                };
                listed(whole, "BIGINT");
                listed(real, "DOUBLE");
                listed(text, "VARCHAR");
            }
            test += ")";
            // A comparison with a missing value gives NULL, which would spread through the OR
            // chain; coalesce turns it into false.
            return derived(e, "coalesce(" + test + ", false)", p, e.label + ".isin(...)");
        })
        .def("dropna", [](PyExpr& e) {
            // Filtering changes the number of rows, so the result cannot stay on e's rows as
            // isna() does. A one-column frame is made, filtered, and its column answered with the
            // filtered frame as origin.
            DuckFrame one(e.expr.rows, {DuckColumn{"value", e.expr.sql, e.expr.params, DUCKDB_TYPE_INVALID}});
            DuckFrame kept = one.where(DuckExpr{"(" + e.expr.sql + " IS NOT NULL)", e.expr.params, e.expr.rows});
            PyExpr out{kept, kept.column("value"), e.label + ".dropna()"};
            return out;
        })
        .def("min", [](PyExpr& e) { return aggregate(e, "min"); })
        .def("max", [](PyExpr& e) { return aggregate(e, "max"); })
        .def("sum", [](PyExpr& e) { return aggregate(e, "sum"); })
        .def("mean", [](PyExpr& e) { return aggregate(e, "avg"); })
        .def("std", [](PyExpr& e) { return aggregate(e, "stddev_samp"); })
        .def("var", [](PyExpr& e) { return aggregate(e, "var_samp"); })
        .def("count", [](PyExpr& e) { return aggregate(e, "count"); })
        .def("nunique", [](PyExpr& e) { return aggregate(e, "nunique"); })
        .def("unique", [](PyExpr& e) { return series(e).attr("unique")().attr("tolist")(); })
        .def("value_counts", [](PyExpr& e) { return series(e).attr("value_counts")(); })
        .def("__neg__", [](PyExpr& e) { return derived(e, "(-" + e.expr.sql + ")", e.expr.params, "-" + e.label); })
        .def("__abs__", [](PyExpr& e) { return derived(e, "abs(" + e.expr.sql + ")", e.expr.params, "abs(" + e.label + ")"); })
        .def("__invert__", [](PyExpr& e) {
            // A logical not, also for numbers: ~ on 5 gives false. A missing value counts as false
            // first, so its negation is true.
            return derived(e, "(NOT coalesce(CAST(" + e.expr.sql + " AS BOOLEAN), false))", e.expr.params, "~" + e.label);
        })
        .def_property_readonly("str", [](PyExpr& e) { return StrAccessor{e}; })
        .def("__iter__", [](PyExpr& e) { return Iterator{e, 0, py::list(), 0}; });
    // These get a reflected form too, for a plain value on the left, as in 1 + e.
    const std::vector<std::pair<const char*, const char*>> ops = {
        {"add", "+"}, {"sub", "-"}, {"mul", "*"}, {"truediv", "/"}, {"floordiv", "//"}, {"mod", "%"},
        {"pow", "**"}, {"and", "&"}, {"or", "|"}};
    for (const auto& [name, op] : ops) {
        std::string o = op;
        cls.def((std::string("__") + name + "__").c_str(),
                [o](PyExpr& a, const py::object& b) { return binary(a, b, o, false); });
        cls.def((std::string("__r") + name + "__").c_str(),
                [o](PyExpr& a, const py::object& b) { return binary(a, b, o, true); });
    }
    const std::vector<std::pair<const char*, const char*>> cmps = {
        {"eq", "=="}, {"ne", "!="}, {"lt", "<"}, {"le", "<="}, {"gt", ">"}, {"ge", ">="}};
    // No reflected names exist for comparisons in Python: for 3 < e it calls e.__gt__(3) by
    // itself.
    for (const auto& [name, op] : cmps) {
        std::string o = op;
        cls.def((std::string("__") + name + "__").c_str(),
                [o](PyExpr& a, const py::object& b) { return binary(a, b, o, false); });
    }
    // Because == answers an expression and not a bool, sets and dict keys could not tell two
    // expressions apart; with None here hash() raises TypeError.
    cls.attr("__hash__") = py::none();

    py::class_<Iterator>(expression, "ExpressionIterator")
        .def("__iter__", [](Iterator& it) -> Iterator& { return it; })
        .def("__next__", [](Iterator& it) -> py::object {
            // Also true at the start, when the buffer is empty, so the first call reads the first
            // batch and an expression without rows stops at once.
            if (it.at >= it.buffer.size()) {
                int64_t n = it.e.origin.length();
                if (it.next >= n) throw py::stop_iteration();
                DuckResult r = it.e.origin.values(it.e.expr, it.next, it.next + kBatch);
                it.buffer = duckpandas::toList(r);
                // Moves by a full batch even after a short one: with 100000 rows next ends at
                // 131072, which is past the length and stops the loop.
                it.next += kBatch;
                it.at = 0;
                if (it.buffer.size() == 0) throw py::stop_iteration();
            }
            return it.buffer[it.at++];
        });

    py::class_<StrAccessor>(expression, "StringOperations")
        .def("upper", [](StrAccessor& s) { return strCall(s, "upper(" + s.e.expr.sql + ")", {}, "upper()"); })
        .def("lower", [](StrAccessor& s) { return strCall(s, "lower(" + s.e.expr.sql + ")", {}, "lower()"); })
        .def("strip", [](StrAccessor& s) { return strCall(s, "trim(" + s.e.expr.sql + ")", {}, "strip()"); })
        .def("lstrip", [](StrAccessor& s) { return strCall(s, "ltrim(" + s.e.expr.sql + ")", {}, "lstrip()"); })
        .def("rstrip", [](StrAccessor& s) { return strCall(s, "rtrim(" + s.e.expr.sql + ")", {}, "rstrip()"); })
        .def("len", [](StrAccessor& s) { return strCall(s, "length(" + s.e.expr.sql + ")", {}, "len()"); })
        .def("contains", [](StrAccessor& s, const std::string& pat, bool regex) {
            // The regular expression may match anywhere in the text, as re.search does. The
            // pattern is bound as a parameter, so quotes in it need no escaping, and a missing
            // text answers false.
            std::string sql = regex ? "coalesce(regexp_matches(" + s.e.expr.sql + ", ?), false)"
                                    : "coalesce(contains(" + s.e.expr.sql + ", ?), false)";
            return strCall(s, sql, {pat}, "contains(...)");
        }, "pat"_a, "regex"_a = true)
        .def("startswith", [](StrAccessor& s, const std::string& p) {
            return strCall(s, "coalesce(starts_with(" + s.e.expr.sql + ", ?), false)", {p}, "startswith(...)");
        })
        .def("endswith", [](StrAccessor& s, const std::string& p) {
            return strCall(s, "coalesce(ends_with(" + s.e.expr.sql + ", ?), false)", {p}, "endswith(...)");
        })
        .def("replace", [](StrAccessor& s, const std::string& pat, const std::string& repl, bool regex) {
            // Without 'g' DuckDB would replace just the first match. There is no coalesce here, so
            // a missing text stays missing, unlike in contains().
            std::string sql = regex ? "regexp_replace(" + s.e.expr.sql + ", ?, ?, 'g')"
                                    : "replace(" + s.e.expr.sql + ", ?, ?)";
            return strCall(s, sql, {pat, repl}, "replace(...)");
        }, "pat"_a, "repl"_a, "regex"_a = false);
    (void)m;
}

}  // namespace duckmodule
