// Display limits, paging and the condensed view of a frame.
//
// Neither a page nor the condensed view touches more of the frame than it
// shows: a page is a positional slice (a view on the frame's data, no copy),
// and the condensed view is built from the head and tail rows only, so both
// take the same time for ten thousand rows as for ten million.
#include "mycore/CsvPandas.h"

namespace {

// An option value that may be None (no limit).
bool limitBelow(const py::object& limit, long long count) {
    return !limit.is_none() && limit.cast<long long>() < count;
}

py::object positions(long long from, long long to) {
    return py::slice(py::int_(from), py::int_(to), py::none());
}

}  // namespace

py::object CsvPandas::select_data(const py::object& df) {
    py::object pd_ = pd();
    py::object n = getOption("display.max_rows");
    py::object m = getOption("display.max_columns");
    const long long rows = py::len(df);
    const long long columns = py::len(df.attr("columns"));

    py::object view = df;
    if (limitBelow(n, rows)) {
        const long long limit = n.cast<long long>();
        const long long head = limit / 2;
        const long long tail = limit - head;
        py::object iloc = df.attr("iloc");
        py::list parts;
        parts.append(iloc[positions(0, head + 1)]);
        parts.append(iloc[positions(rows - tail, rows)]);
        // Only these rows are copied; as texts they take the marker row below.
        view = pd_.attr("concat")(parts).attr("astype")("object");
        view.attr("iloc")[py::int_(head)] = "...";
    }
    if (limitBelow(m, columns)) {
        const long long limit = m.cast<long long>();
        const long long left = limit / 2;
        const long long right = limit - left;
        // The first and the last columns side by side, by position, so that
        // repeated row labels or column names keep their places.
        py::list take;
        for (long long i = 0; i < left; ++i) take.append(i);
        for (long long i = columns - right; i < columns; ++i) take.append(i);
        view = view.attr("iloc")[py::make_tuple(py::slice(py::none(), py::none(), py::none()), take)];
        view.attr("insert")(left, "...", "...", py::arg("allow_duplicates") = true);
    }
    return view;
}

PyResult CsvPandas::PandasDefaultShow(const std::string& filename, const py::dict&) {
    setOption("display.max_rows", py::int_(50));
    setOption("display.max_columns", py::int_(50));
    return pyresult::make(pyresult::kOK, statusWord("row_show_result_default", "恢复为默认查看行方式。") + "\n",
                          filename);
}

PyResult CsvPandas::PandasAllShow(const std::string& filename, const py::dict&) {
    setOption("display.max_rows", py::int_(50));
    setOption("display.max_columns", py::int_(50));
    return pyresult::make(pyresult::kOK, statusWord("row_show_result_all", "设置为查看所有数据方式。") + "\n",
                          filename);
}

PyResult CsvPandas::PandasPageShow(const std::string& filename, const py::dict& params_dict) {
    // Values as the page form gives them: numbers or texts of whole numbers,
    // converted the way int() does. A bad value is the caller's error.
    auto whole = [&](const char* key) { return py::int_(py::object(params_dict[key])).cast<long long>(); };
    if (params_dict.contains("begin_row")) row_number_current = whole("begin_row");
    if (params_dict.contains("show_rows")) row_show_numbers = whole("show_rows");
    if (params_dict.contains("show_columns")) column_show_numbers = whole("show_columns");

    // The limits are only raised, so that the page prints whole.
    if (limitBelow(getOption("display.max_rows"), row_show_numbers))
        setOption("display.max_rows", py::int_(row_show_numbers));
    if (limitBelow(getOption("display.max_columns"), column_show_numbers))
        setOption("display.max_columns", py::int_(column_show_numbers));

    py::object go = params_dict["go"];

    return guarded(filename, [&] {
        // A move made stays, also when the frame then cannot be read.
        if (go.equal(py::int_(0))) {
            // stay
        } else if (go.equal(py::int_(-1))) {
            row_number_current -= row_show_numbers;
            if (row_number_current < 0) row_number_current = 0;
        } else {
            row_number_current += row_show_numbers;
            const long long rows = py::len(frame(filename));
            if (row_number_current > rows) row_number_current = rows;
        }
        const long long begin = row_number_current;
        const long long end = begin + row_show_numbers;
        // Positions begin..end-1: a view on the frame's data, whatever its size.
        py::object page = frame(filename).attr("iloc")[positions(begin, end)];
        return pyresult::make(pyresult::kOK,
                              statusWord("row_show_result_page", "分页查看行操作成功，显示行号范围是：") +
                                  std::to_string(begin) + ":" + std::to_string(end) + "\n",
                              page);
    });
}
