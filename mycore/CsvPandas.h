// The in-memory engine: every open frame is a pandas DataFrame in the registry
// of CsvCore, and every operation is done with pandas.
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

#include "mycore/CsvCore.h"
#include "myutil/singleton.h"

class CsvPandas : public CsvCore, public Singleton<CsvPandas> {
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

    OperationResult OpenDataFiles(const std::string& filename, const py::dict& params_dict) override;
    OperationResult OpenCsv(const std::string& filename, const py::dict& params_dict) override;
    // Drops the frame: {"result": "OK", "info": filename, "status": filename},
    // also for a name that is not registered.
    OperationResult CloseCsv(const std::string& filename, const py::dict& params_dict = py::dict()) override;
    OperationResult SaveDataFiles(const std::string& filename, const std::string& to_filename,
                                  const py::dict& params_dict) override;
    OperationResult cutSavetoCsvorExcel(const std::string& filename, const std::string& to_filename,
                                        const py::dict& params_dict) override;
    OperationResult SplitFile(const std::string& filename, const py::dict& params_dict) override;
    OperationResult PandasRowsSelectedOut(const std::string& filename, const py::dict& params_dict) override;
    // Print limits back to 50 rows and 50 columns; "OK" with info = filename.
    OperationResult PandasDefaultShow(const std::string& filename, const py::dict& params_dict) override;
    OperationResult PandasAllShow(const std::string& filename, const py::dict& params_dict) override;
    // One page of rows (by position) of the frame: begin_row, show_rows,
    // show_columns (optional, converted with int()) and go (required: 0 stay,
    // -1 back, other forward). "OK" with the page frame as info.
    OperationResult PandasPageShow(const std::string& filename, const py::dict& params_dict) override;
    OperationResult PandasColumnsSelectedOut(const std::string& filename, const py::dict& params_dict) override;
    OperationResult BasicInfo(const std::string& filename, const py::dict& params_dict) override;
    OperationResult RapidDescribe(const std::string& filename, const py::dict& params_dict) override;
    py::object getDtypes(const std::string& filename, const py::dict& params_dict = py::dict()) override;
    py::list getColumns(const std::string& filename, const py::dict& params_dict = py::dict()) override;
    py::object getLineValue(const std::string& filename, const py::dict& params_dict) override;
    OperationResult SortbyValue(const std::string& filename, const py::dict& params_dict) override;
    OperationResult SwapTwoColumns(const std::string& filename, const py::dict& params_dict) override;
    OperationResult DelColumns(const std::string& filename, const py::dict& params_dict) override;
    OperationResult RenameColumns(const std::string& filename, const py::dict& params_dict) override;
    OperationResult GroupbyKeys(const std::string& filename, const py::dict& params_dict) override;
    OperationResult ConcatDFs(const std::vector<std::string>& filenames, const py::dict& params_dict) override;
    OperationResult MergeDFs(const std::vector<std::string>& filenames, const py::dict& params_dict) override;
    OperationResult PivotTable(const std::string& filename, const py::dict& params_dict) override;
    OperationResult Drop_Duplicates(const std::string& filename, const py::dict& params_dict) override;
    OperationResult Find_Duplicated(const std::string& filename, const py::dict& params_dict) override;
    OperationResult Select(const std::string& filename, const py::dict& params_dict) override;
    OperationResult NewColumn(const std::string& filename, const py::dict& params_dict) override;
    OperationResult EditRow(const std::string& filename, const py::dict& params_dict) override;
    // Runs command text against one frame. params_dict: c_str, key_replace,
    // run_type ("auto", "eval", "exec", "extract") and optionally
    // to_filename_extend. A missing key or a value of the wrong type throws to
    // the caller; everything after that is answered with a result.
    OperationResult runCommand(const std::string& filename, const py::dict& params_dict) override;

    // The column that receives a column-shaped command value.
    static constexpr const char* kSeriesResult = "Series_Result";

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
