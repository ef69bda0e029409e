// Binned counts for the frames' plots: DuckDB bins the values where they lie
// and only the counts come back (a few hundred numbers, whatever the frame's
// size). Drawing is matplotlib's (mycore/python/frame_plots.py).
#include <pybind11/stl.h>

#include "mycore/DuckDatabase.h"
#include "mycore/DuckFrameModule.h"
#include "mycore/DuckPandas.h"
#include "mycore/DuckPlotView.h"
#include "myutil/pyhost.h"

// GCC 12 takes the copies of DuckValue (a variant holding a vector) into the
// parameter list for reads of uninitialised memory; they are not.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace duckmodule {

namespace {

using namespace pybind11::literals;

bool plottable(duckdb_type t) { return duckIsNumeric(t) || t == DUCKDB_TYPE_BOOLEAN; }

// The counts of one or two expressions over the same rows in bins x bins
// cells between each one's smallest and largest finite value. Rows where a
// value is missing (or not finite) are left out. Answers {"counts": [[...]] (or
// [...] for one), "limits": [(lo, hi), ...], "labels": [...]}.
py::dict binCounts(const std::vector<PyExpr*>& exprs, int64_t bins) {
    if (bins < 1) throw py::value_error("the number of bins must be at least 1");
    std::vector<DuckColumn> cols;
    for (PyExpr* e : exprs) {
        if (!plottable(e->typeOf()))
            throw py::type_error("only numbers can be plotted; " + e->label + " holds " + duckTypeName(e->typeOf()));
        if (e->expr.rows != exprs.front()->expr.rows)
            throw py::value_error("the columns of a plot must come from the same frame");
        cols.push_back(DuckColumn{e->label, "CAST(" + e->expr.sql + " AS DOUBLE)", e->expr.params, DUCKDB_TYPE_DOUBLE});
    }
    DuckFrame values(exprs.front()->expr.rows, cols);
    DuckParams params;
    const std::string inner = values.anyOrderSql(params);
    std::string valid;
    for (size_t i = 0; i < cols.size(); ++i)
        valid += std::string(i ? " AND " : "") + "isfinite(c" + std::to_string(i) + ")";
    std::string limits;
    for (size_t i = 0; i < cols.size(); ++i)
        limits += std::string(i ? ", " : "") + "min(c" + std::to_string(i) + "), max(c" + std::to_string(i) + ")";
    DuckDatabase& db = DuckDatabase::shared();
    auto lim = db.query("SELECT " + limits + " FROM (" + inner + ") WHERE " + valid, params).all();
    py::list limitList;
    std::vector<double> lo, hi;
    for (size_t i = 0; i < cols.size(); ++i) {
        const DuckValue& a = lim.at(0)[2 * i];
        const DuckValue& b = lim.at(0)[2 * i + 1];
        lo.push_back(std::holds_alternative<double>(a) ? std::get<double>(a) : 0.0);
        hi.push_back(std::holds_alternative<double>(b) ? std::get<double>(b) : 1.0);
        if (hi.back() <= lo.back()) hi.back() = lo.back() + 1.0;  // one value: one cell around it
        limitList.append(py::make_tuple(lo.back(), hi.back()));
    }
    std::string cells, group;
    DuckParams binParams;
    for (size_t i = 0; i < cols.size(); ++i) {
        const std::string c = "c" + std::to_string(i);
        cells += std::string(i ? ", " : "") + "least(CAST(floor((" + c + " - ?) / ? * ?) AS BIGINT), ?) AS b" +
                 std::to_string(i);
        binParams.push_back(lo[i]);
        binParams.push_back(hi[i] - lo[i]);
        binParams.push_back(static_cast<double>(bins));
        binParams.push_back(bins - 1);
        group += std::string(i ? ", " : "") + "b" + std::to_string(i);
    }
    binParams.insert(binParams.end(), params.begin(), params.end());
    auto rows = db.query("SELECT " + group + ", count(*) FROM (SELECT " + cells + " FROM (" + inner + ") WHERE " +
                             valid + ") GROUP BY " + group,
                         binParams)
                    .all();
    py::list labels;
    for (PyExpr* e : exprs) labels.append(e->label);
    py::dict out;
    out["limits"] = limitList;
    out["labels"] = labels;
    if (cols.size() == 1) {
        std::vector<int64_t> counts(static_cast<size_t>(bins), 0);
        for (const auto& r : rows) counts.at(static_cast<size_t>(std::get<int64_t>(r[0]))) = std::get<int64_t>(r[1]);
        out["counts"] = counts;
    } else {
        std::vector<std::vector<int64_t>> counts(static_cast<size_t>(bins), std::vector<int64_t>(bins, 0));
        for (const auto& r : rows)
            counts.at(static_cast<size_t>(std::get<int64_t>(r[0]))).at(static_cast<size_t>(std::get<int64_t>(r[1]))) =
                std::get<int64_t>(r[2]);
        out["counts"] = counts;
    }
    return out;
}

}  // namespace

void bindPlots(py::module_& m, py::module_& dataframe) {
    m.def("_bin_counts", [](const py::list& exprs, int64_t bins) {
        std::vector<PyExpr*> es;
        for (py::handle h : exprs) {
            if (!py::isinstance<PyExpr>(h)) throw py::type_error("a plot takes columns of the frame");
            es.push_back(&h.cast<PyExpr&>());
        }
        return binCounts(es, bins);
    }, "exprs"_a, "bins"_a);
    // shows a drawing (PNG, base64) in a window of the program when it has
    // one; answers whether it did
    m.def("_show_plot", [](const std::string& png, const std::string& title) {
        if (!plotview::available()) return false;
        plotview::host()->showImage(png, title);
        return true;
    }, "png"_a, "title"_a);
    // frame.viz: the plots (histogram, heatmap), drawn by matplotlib
    py::object plots = pyhost::helperModule("frame_plots");
    dataframe.attr("DataFrame").attr("viz") = py::module_::import("builtins").attr("property")(plots.attr("Viz"));
}

}  // namespace duckmodule
