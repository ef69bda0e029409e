// The library's display limits and paging.
//
// A page is a row slice of the frame (a view on its rows, nothing read); the
// rows are read only when the page is printed, and then only the page's.
#include "mycore/CsvVaex.h"
#include "mycore/DuckFrameModule.h"

PyResult CsvVaex::PandasDefaultShow(const std::string& filename, const py::dict&) {
    duckmodule::display().max_rows = 30;
    duckmodule::display().max_columns = 20;
    return pyresult::make(pyresult::kOK, statusWord("row_show_result_default", "恢复为默认查看行方式。") + "\n",
                          filename);
}

PyResult CsvVaex::PandasAllShow(const std::string& filename, const py::dict&) {
    duckmodule::display().max_rows = 50;
    duckmodule::display().max_columns = 30;
    return pyresult::make(pyresult::kOK, statusWord("row_show_result_all", "设置为查看所有数据方式。") + "\n",
                          filename);
}

PyResult CsvVaex::PandasPageShow(const std::string& filename, const py::dict& params_dict) {
    // Values as the page form gives them: numbers or texts of whole numbers,
    // converted the way int() does. A bad value is the caller's error.
    auto whole = [&](const char* key) { return py::int_(py::object(params_dict[key])).cast<long long>(); };
    if (params_dict.contains("begin_row")) row_number_current = whole("begin_row");
    if (params_dict.contains("show_rows")) row_show_numbers = whole("show_rows");
    if (params_dict.contains("show_columns")) column_show_numbers = whole("show_columns");

    // The limits are only raised, so that the page prints whole.
    auto& limits = duckmodule::display();
    if (limits.max_rows < row_show_numbers) limits.max_rows = static_cast<long>(row_show_numbers);
    if (limits.max_columns < column_show_numbers) limits.max_columns = static_cast<long>(column_show_numbers);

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
            const long long rows = static_cast<long long>(py::len(frame(filename)));
            if (row_number_current > rows) row_number_current = rows;
        }
        const long long begin = row_number_current;
        const long long end = begin + row_show_numbers;
        py::object df = frame(filename);
        py::slice positions{py::int_(begin), py::int_(end), py::none()};
        // pandas frames kept by some operations are sliced by position as well
        py::object page = isLibraryFrame(df) ? py::object(df[positions]) : py::object(df.attr("iloc")[positions]);
        return pyresult::make(pyresult::kOK,
                              statusWord("row_show_result_page", "分页查看行操作成功，显示行号范围是：") +
                                  std::to_string(begin) + ":" + std::to_string(end) + "\n",
                              page);
    });
}
