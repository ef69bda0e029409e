// Operations not offered yet. Each answers an "Exception" result saying so;
// an operation moves out of this file into its own when it is written.
#include "mycore/CsvPandas.h"

#define ZERAV_NOT_YET(Class, Name)                                                         \
    OperationResult Class::Name(const std::string& filename, const py::dict&) {            \
        return notAvailable(#Name, filename);                                              \
    }

// Saving, cutting and splitting.
OperationResult CsvPandas::SaveDataFiles(const std::string& filename, const std::string&, const py::dict&) {
    return notAvailable("SaveDataFiles", filename);
}
OperationResult CsvPandas::cutSavetoCsvorExcel(const std::string& filename, const std::string&, const py::dict&) {
    return notAvailable("cutSavetoCsvorExcel", filename);
}
ZERAV_NOT_YET(CsvPandas, SplitFile)
