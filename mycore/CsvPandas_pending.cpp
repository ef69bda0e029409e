// Operations not offered yet. Each answers an "Exception" result saying so;
// an operation moves out of this file into its own when it is written.
#include "mycore/CsvPandas.h"

#define ZERAV_NOT_YET(Class, Name)                                                         \
    OperationResult Class::Name(const std::string& filename, const py::dict&) {            \
        return notAvailable(#Name, filename);                                              \
    }

// Column tools of the engine base.
ZERAV_NOT_YET(CsvCore, SuperFilter)
ZERAV_NOT_YET(CsvCore, SuperGet)
ZERAV_NOT_YET(CsvCore, SuperReplace)
ZERAV_NOT_YET(CsvCore, SuperMapping)

// Opening, saving, cutting and splitting.
ZERAV_NOT_YET(CsvPandas, OpenDataFiles)
ZERAV_NOT_YET(CsvPandas, OpenCsv)

// Extraction, information and statistics.
ZERAV_NOT_YET(CsvPandas, PandasRowsSelectedOut)
ZERAV_NOT_YET(CsvPandas, PandasColumnsSelectedOut)
ZERAV_NOT_YET(CsvPandas, BasicInfo)
ZERAV_NOT_YET(CsvPandas, RapidDescribe)

// Column and row edits.
ZERAV_NOT_YET(CsvPandas, SortbyValue)
ZERAV_NOT_YET(CsvPandas, SwapTwoColumns)
ZERAV_NOT_YET(CsvPandas, DelColumns)
ZERAV_NOT_YET(CsvPandas, RenameColumns)
ZERAV_NOT_YET(CsvPandas, NewColumn)
ZERAV_NOT_YET(CsvPandas, EditRow)

// Record filter, group-by, concatenation, merge, pivot table, duplicates.
ZERAV_NOT_YET(CsvPandas, Select)
ZERAV_NOT_YET(CsvPandas, GroupbyKeys)
OperationResult CsvPandas::ConcatDFs(const std::vector<std::string>& filenames, const py::dict&) {
    return notAvailable("ConcatDFs", filenames.empty() ? std::string() : filenames.front());
}
OperationResult CsvPandas::MergeDFs(const std::vector<std::string>& filenames, const py::dict&) {
    return notAvailable("MergeDFs", filenames.empty() ? std::string() : filenames.front());
}
ZERAV_NOT_YET(CsvPandas, PivotTable)
ZERAV_NOT_YET(CsvPandas, Drop_Duplicates)
ZERAV_NOT_YET(CsvPandas, Find_Duplicated)
