#include "mycore/engines.h"

#include "mycore/CsvPandas.h"

namespace engines {

CsvCore& create(const std::string& /*letter*/) {
    py::gil_scoped_acquire gil;
    return CsvPandas::construct();
}

}  // namespace engines
