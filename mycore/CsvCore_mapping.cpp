// Fuzzy mapping: every value of one column mapped onto the most similar value
// of another column of the same frame (difflib's ratio, computed natively and
// in parallel, see similarity.h). The chosen candidate and its ratio go to the
// columns "__SimilarStr__" and "__Similarity__", row by row by position.
//
// Nothing is written until every row is done, and the two columns are written
// together: a failure (a value that is not text, a missing column) leaves the
// frame as it was.
#include <stdexcept>
#include <vector>

#include <pybind11/numpy.h>

#include "mycore/PyCore.h"
#include "mycore/similarity.h"
#include "myutil/cancel.h"

namespace {

constexpr const char* kSimilarStr = "__SimilarStr__";
constexpr const char* kSimilarity = "__Similarity__";

py::object requireKey(const py::dict& params, const char* key) { return params.attr("__getitem__")(key); }

py::object columnOf(const py::object& df, const py::object& label) {
    py::object col = df[label];
    py::object series = py::module_::import("pandas").attr("Series");
    // The out-of-core engine's frames answer a column as an expression: its
    // values are read as a series of the same rows.
    if (!py::isinstance(col, series) && py::hasattr(col, "to_pandas_series"))
        col = col.attr("to_pandas_series")();
    if (!py::isinstance(col, series))
        throw std::invalid_argument("the column name " + pyhost::repr(label) + " does not name a single column");
    return col;
}

// The code points of a Python text.
std::u32string codePoints(const py::handle& text) {
    PyObject* s = text.ptr();
    const Py_ssize_t n = PyUnicode_GET_LENGTH(s);
    const int kind = PyUnicode_KIND(s);
    const void* data = PyUnicode_DATA(s);
    std::u32string out(static_cast<std::size_t>(n), U'\0');
    for (Py_ssize_t i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = PyUnicode_READ(kind, data, i);
    return out;
}

// df[name] = values, remembering what was there so that it can be put back.
class ColumnWrite {
public:
    ColumnWrite(const py::object& df, const char* name) : df_(df), name_(name) {
        // `in` asks for a column name of either kind of frame.
        existed_ = df.attr("__contains__")(name_).cast<bool>();
        if (existed_) old_ = df[name_];
    }
    void write(const py::object& values) {
        df_.attr("__setitem__")(name_, values);
        written_ = true;
    }
    void undo() noexcept {
        if (!written_) return;
        try {
            if (existed_)
                df_.attr("__setitem__")(name_, old_);
            else
                df_.attr("__delitem__")(name_);
        } catch (const std::exception& e) {
            pyhost::reportToStderr(e, "putting a column back after a failed mapping");
        }
    }

private:
    py::object df_;
    py::str name_;
    bool existed_ = false;
    bool written_ = false;
    py::object old_;
};

}  // namespace

PyResult PyCore::SuperMapping(const std::string& filename, const py::dict& params_dict) {
    py::object col1 = requireKey(params_dict, "col1");
    py::object col2 = requireKey(params_dict, "col2");
    return guarded(filename, [&] {
        py::object df = dataframe_dicts[py::str(filename)];
        py::object source = columnOf(df, col1);
        py::object target = columnOf(df, col2);
        py::object builtins = py::module_::import("builtins");

        // Candidates: the texts of col2 (a missing number reads "nan").
        py::list candidates = target.attr("astype")(builtins.attr("str")).attr("tolist")();
        std::vector<std::u32string> cands;
        cands.reserve(candidates.size());
        for (py::handle c : candidates) cands.push_back(codePoints(c));

        // Values: col1 as it is; each must be a text.
        py::list values = source.attr("tolist")();
        std::vector<std::u32string> texts;
        texts.reserve(values.size());
        std::size_t row = 0;
        for (py::handle v : values) {
            if (!PyUnicode_Check(v.ptr())) {
                py::object label = source.attr("index")[py::int_(row)];
                throw std::invalid_argument("the value of column " + pyhost::repr(col1) + " in the row labelled " +
                                            pyhost::repr(label) + " is not a text: " + pyhost::repr(v) + " (" +
                                            pyhost::str(py::type::of(v).attr("__name__")) + ")");
            }
            texts.push_back(codePoints(v));
            ++row;
        }

        std::vector<similarity::Best> best;
        {
            py::gil_scoped_release nogil;
            best = similarity::bestMatches(texts, cands);
        }

        py::list chosen(best.size());
        py::object np = py::module_::import("numpy");
        py::array_t<double> ratios(static_cast<py::ssize_t>(best.size()));
        auto r = ratios.mutable_unchecked<1>();
        for (std::size_t i = 0; i < best.size(); ++i) {
            chosen[i] = candidates[best[i].index];
            r(static_cast<py::ssize_t>(i)) = best[i].ratio;
        }
        py::dict kw;
        kw["index"] = source.attr("index");
        kw["dtype"] = builtins.attr("object");
        py::object pd = py::module_::import("pandas");
        py::object strColumn = pd.attr("Series")(chosen, **kw);
        kw["dtype"] = np.attr("float64");
        py::object ratioColumn = pd.attr("Series")(ratios, **kw);

        ColumnWrite first(df, kSimilarStr);
        ColumnWrite second(df, kSimilarity);
        // The frame changes in place: from here on the work is not stopped half way.
        cancel::commitPoint();
        try {
            first.write(strColumn);
            second.write(ratioColumn);
        } catch (...) {
            second.undo();
            first.undo();
            throw;
        }
        return pyresult::make(pyresult::kOK,
                              statusWord("super_mapping_result", "超级映射成功，结果存取在列：") + kSimilarStr + "\n",
                              filename);
    });
}
