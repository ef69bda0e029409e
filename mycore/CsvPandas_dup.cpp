// Duplicated rows: dropping the repeats, or showing them, as a new frame.
#include "mycore/CsvPandas.h"

namespace {

// An empty list of compared columns means whole rows (None for pandas).
py::object comparedColumns(const py::object& subset) {
    // Only a list is tested for emptiness; any other value, an empty tuple included, is passed on
    // unchanged.
    if (py::isinstance<py::list>(subset) && py::len(subset) == 0) return py::none();
    return subset;
}

}  // namespace

PyResult CsvPandas::Drop_Duplicates(const std::string& filename, const py::dict& params_dict) {
    // The settings are read before the guarded call, so a missing key raises KeyError outside it.
    py::object subset = comparedColumns(params_dict["subset"]);
    py::object keep = params_dict["keep"];
    const std::string to_filename = filename + "(Drop_Duplicates)";
    return guarded(filename, [&] {
        // Without inplace, pandas returns a new frame and the source keeps its rows. For rows A,
        // A, B, keep "first" leaves labels 0 and 2, not renumbered.
        store(to_filename, frame(filename).attr("drop_duplicates")(py::arg("subset") = subset, py::arg("keep") = keep));
        return pyresult::newFrame(statusWord("drop_duplicates_result", "剔除重复操作成功，剔除关键字为：") +
                                      pyhost::str(subset) + "\n" +
                                      statusWord("drop_duplicates_result_1", "剔除方式为：") + pyhost::str(keep) + "\n",
                                  to_filename);
    });
}

PyResult CsvPandas::Find_Duplicated(const std::string& filename, const py::dict& params_dict) {
    py::object subset = comparedColumns(params_dict["subset"]);
    py::object keep = params_dict["keep"];
    const std::string to_filename = filename + "(Duplicated)";
    return guarded(filename, [&] {
        py::object df = frame(filename);
        // A boolean per row: for rows A, A, B, keep "first" marks row 1, "last" row 0, and False
        // both.
        py::object marked = df.attr("duplicated")(py::arg("subset") = subset, py::arg("keep") = keep);
        // Only marked rows are taken, so the occurrence that keep spares is absent; without
        // repeats the new frame has no rows.
        store(to_filename, df[marked]);
        return pyresult::newFrame(statusWord("find_duplicates_result", "寻找重复操作成功，寻找关键字为：") +
                                      pyhost::str(subset) + "\n" +
                                      statusWord("find_duplicates_result_1", "保留方式为：") + pyhost::str(keep) + "\n",
                                  to_filename);
    });
}
