// The out-of-core engine (engine letter "V"): every open frame is a frame of
// the out-of-core library ("vaex" in the interpreter, DuckFrameModule.h), kept
// in a registry of this engine's own, so that files larger than memory open
// and page without being read into memory. Results that the library hands
// back as pandas frames are kept as such.
//
// One instance: CsvVaex::construct() makes it and runs setUp the first time
// only; later calls answer the same object. The engine must be constructed
// while the interpreter runs; it is dropped when the interpreter ends.
//
// Where the operations live:
//   CsvVaex.cpp          set-up, the accessors, CloseCsv, select_data
//   CsvVaex_open.cpp     OpenDataFiles, OpenConcatDataFiles and OpenCsv
//   CsvVaex_show.cpp     the default and full display and paging
//   CsvVaex_command.cpp  runCommand, the row and column take-outs, Select and
//                        NewColumn
//   CsvVaex_edit.cpp     column deletes, swaps and renames, sorting, row edits
//   CsvVaex_save.cpp     SaveDataFiles and cutSavetoCsvorExcel
//   CsvVaex_stats.cpp    BasicInfo, RapidDescribe and the plots
//   CsvVaex_group.cpp    grouping, concatenation, joins, pivot tables, duplicates
#pragma once

#include <string>
#include <vector>

#include "mycore/PyCore.h"
#include "mycore/DuckSettings.h"
#include "myutil/singleton.h"

class CsvVaex : public PyCore, public Singleton<CsvVaex> {
    friend class Singleton<CsvVaex>;

public:
    // Binds the libraries in the engine's global table. Runs once.
    void setUp();
    // How the library's database may use the machine (threads, memory limit,
    // spill folder). Settings that cannot be applied are logged and the
    // defaults stay.
    static void configure(const DuckSettings& settings);

    // The out-of-core library is built into the program: answers its printed name.
    std::string check_import_core() override;
    // The printed form of a frame as a table of texts: one row per printed
    // line, the line cut at runs of white space.
    py::object select_data(const py::object& df) override;

    // Reads one file (or several, for the several-files types, as one frame)
    // by file_type. Answers "OK" (info: the frame's name) or "Exception".
    PyResult OpenDataFiles(const std::string& filename, const py::dict& params_dict) override;
    // Several files as one frame, stored under the first path.
    PyResult OpenConcatDataFiles(const std::vector<std::string>& filenames,
                                        const py::dict& params_dict) override;
    // Separated text with the map's header, on_bad_lines, encoding (or
    // "auto_select"), segment, engine and convert (the kept converted copy).
    PyResult OpenCsv(const std::string& filename, const py::dict& params_dict) override;
    PyResult CloseCsv(const std::string& filename, const py::dict& params_dict = py::dict()) override;

    // The library's display limits: 30 rows x 20 columns, 50 x 30.
    PyResult PandasDefaultShow(const std::string& filename, const py::dict& params_dict) override;
    PyResult PandasAllShow(const std::string& filename, const py::dict& params_dict) override;
    // One page of rows by position (info: the page, a frame of the library).
    PyResult PandasPageShow(const std::string& filename, const py::dict& params_dict) override;

    // The column types (a Series of type names by column name), or None.
    py::object getDtypes(const std::string& filename, const py::dict& params_dict = py::dict()) override;
    // The column names in order; [] on failure.
    py::list getColumns(const std::string& filename, const py::dict& params_dict = py::dict()) override;
    // {column: value} of the row at position params_dict["row_number"], or None.
    py::object getLineValue(const std::string& filename, const py::dict& params_dict) override;

    PyResult runCommand(const std::string& filename, const py::dict& params_dict) override;
    PyResult PandasRowsSelectedOut(const std::string& filename, const py::dict& params_dict) override;
    PyResult PandasColumnsSelectedOut(const std::string& filename, const py::dict& params_dict) override;

    // Writes the frame by file_type (the library's writers; workbooks through
    // pandas). Answers "OK" (info: the frame's name) or "Exception".
    PyResult SaveDataFiles(const std::string& filename, const std::string& to_filename,
                                  const py::dict& params_dict) override;
    PyResult cutSavetoCsvorExcel(const std::string& filename, const std::string& to_filename,
                                        const py::dict& params_dict) override;
    // Not offered by this engine: answers "Exception" naming the operation.
    PyResult SplitFile(const std::string& filename, const py::dict& params_dict) override;
    PyResult BasicInfo(const std::string& filename, const py::dict& params_dict) override;
    PyResult RapidDescribe(const std::string& filename, const py::dict& params_dict) override;
    PyResult SortbyValue(const std::string& filename, const py::dict& params_dict) override;
    PyResult SwapTwoColumns(const std::string& filename, const py::dict& params_dict) override;
    PyResult DelColumns(const std::string& filename, const py::dict& params_dict) override;
    PyResult RenameColumns(const std::string& filename, const py::dict& params_dict) override;
    PyResult GroupbyKeys(const std::string& filename, const py::dict& params_dict) override;
    PyResult ConcatDFs(const std::vector<std::string>& filenames, const py::dict& params_dict) override;
    PyResult MergeDFs(const std::vector<std::string>& filenames, const py::dict& params_dict) override;
    PyResult PivotTable(const std::string& filename, const py::dict& params_dict) override;
    PyResult Drop_Duplicates(const std::string& filename, const py::dict& params_dict) override;
    PyResult Find_Duplicated(const std::string& filename, const py::dict& params_dict) override;
    PyResult Select(const std::string& filename, const py::dict& params_dict) override;
    PyResult NewColumn(const std::string& filename, const py::dict& params_dict) override;
    PyResult EditRow(const std::string& filename, const py::dict& params_dict) override;
    // A histogram of params_dict["key"] / a heat map of "key_1" against
    // "key_2", drawn by matplotlib (in a window when "show" is true): the
    // answer of runCommand for the plot call.
    PyResult Plot1d(const std::string& filename, const py::dict& params_dict) override;
    PyResult Plot2d(const std::string& filename, const py::dict& params_dict) override;

    // The column that receives a column expression a command answers (a
    // column-shaped value goes to kSeriesResult, as in every engine).
    static constexpr const char* kExpressionResult = "Expression_Result";

protected:
    CsvVaex();

    py::object vaex() const { return module_globals_["vaex"]; }
    py::object pd() const { return module_globals_["pd"]; }
    // True for a frame of the out-of-core library.
    static bool isLibraryFrame(const py::handle& value);
};
