// The in-memory engine: every open frame is a pandas DataFrame in the registry
// of PyCore, and every operation is done with pandas.
//
// One instance: CsvPandas::construct(core_type) makes it and runs setUp the
// first time only ("pandas" by default); later calls answer the same object.
// The engine must be constructed while the interpreter runs; it is dropped
// when the interpreter ends.
//
// Where the operations live:
//   CsvPandas.cpp          set-up, check_import_core, the accessors, CloseCsv
//   CsvPandas_show.cpp     select_data and the display and paging operations
//   CsvPandas_command.cpp  runCommand
//   CsvPandas_open.cpp     OpenDataFiles and OpenCsv
//   CsvPandas_save.cpp     SaveDataFiles and cutSavetoCsvorExcel
//   CsvPandas_split.cpp    SplitFile (with csvsplitter.h; files replaced through filestage.h)
#pragma once

#include <string>
#include <vector>

#include "mycore/PyCore.h"
#include "myutil/singleton.h"

class CsvPandas : public PyCore, public Singleton<CsvPandas> {
    friend class Singleton<CsvPandas>;

public:
    // Binds the data-frame library by core type ("pandas"; "xorbits" binds the
    // accelerated library's pandas and numpy layers) and sets the display
    // options. Runs once per instance.
    void setUp(const std::string& core_type = "pandas");

    // The printed description of the library bound as pd.
    std::string check_import_core() override;
    // The condensed view: the first and last rows and columns around a row and
    // a column of "..." markers, as far as display.max_rows/max_columns allow.
    // Answers the frame itself when nothing is cut; never changes the frame.
    py::object select_data(const py::object& df) override;

    PyResult OpenDataFiles(const std::string& filename, const py::dict& params_dict) override;
    PyResult OpenCsv(const std::string& filename, const py::dict& params_dict) override;
    // Drops the frame: {"result": "OK", "info": filename, "status": filename},
    // also for a name that is not registered.
    PyResult CloseCsv(const std::string& filename, const py::dict& params_dict = py::dict()) override;
    PyResult SaveDataFiles(const std::string& filename, const std::string& to_filename,
                                  const py::dict& params_dict) override;
    PyResult cutSavetoCsvorExcel(const std::string& filename, const std::string& to_filename,
                                        const py::dict& params_dict) override;
    PyResult SplitFile(const std::string& filename, const py::dict& params_dict) override;
    PyResult PandasRowsSelectedOut(const std::string& filename, const py::dict& params_dict) override;
    // Print limits back to 50 rows and 50 columns; "OK" with info = filename.
    PyResult PandasDefaultShow(const std::string& filename, const py::dict& params_dict) override;
    PyResult PandasAllShow(const std::string& filename, const py::dict& params_dict) override;
    // One page of rows (by position) of the frame: begin_row, show_rows,
    // show_columns (optional, converted with int()) and go (required: 0 stay,
    // -1 back, other forward). "OK" with the page frame as info.
    PyResult PandasPageShow(const std::string& filename, const py::dict& params_dict) override;
    PyResult PandasColumnsSelectedOut(const std::string& filename, const py::dict& params_dict) override;
    PyResult BasicInfo(const std::string& filename, const py::dict& params_dict) override;
    PyResult RapidDescribe(const std::string& filename, const py::dict& params_dict) override;
    py::object getDtypes(const std::string& filename, const py::dict& params_dict = py::dict()) override;
    py::list getColumns(const std::string& filename, const py::dict& params_dict = py::dict()) override;
    py::object getLineValue(const std::string& filename, const py::dict& params_dict) override;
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
    // Runs command text against one frame. params_dict: c_str, key_replace,
    // run_type ("auto", "eval", "exec", "extract") and optionally
    // to_filename_extend. A missing key or a value of the wrong type throws to
    // the caller; everything after that is answered with a result.
    PyResult runCommand(const std::string& filename, const py::dict& params_dict) override;

protected:
    CsvPandas();
    // Binds pd/np (and xorbits) in the engine's global table and sets the
    // display options. Engines derived from this one call it from their set-up.
    void bindCore(const std::string& core_type);

    // The libraries bound by the set-up.
    py::object pd() const { return module_globals_["pd"]; }
    py::object np() const { return module_globals_["np"]; }
    py::object getOption(const char* name) const;
    void setOption(const char* name, const py::object& value) const;
};
