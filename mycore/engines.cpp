#include "mycore/engines.h"

#include <exception>

#include "mycore/CsvPandas.h"
#include "mycore/CsvVaex.h"
#include "mycore/CsvXorbits.h"
#include "mycore/DuckSettings.h"
#include "myutil/settings.h"
#include "myutil/log.h"

namespace engines {

void configure(const std::string& letter, const SettingsStore& conf) {
    if (letter == "V") {
        // The out-of-core library's database runs with the [OutOfCore] settings.
        try {
            CsvVaex::configure(DuckSettings::fromStore(conf));
        } catch (const std::exception& e) {
            zlog::warning(std::string("[OutOfCore] 设置无法读取，使用默认值：") + e.what());
        }
    }
    // The accelerated engine computes on the dask scheduler named in the
    // settings, or on this machine's cores when none is named.
    if (conf.has("Accelerated", "scheduler_address"))
        CsvXorbits::setRuntime(conf.get("Accelerated", "scheduler_address"));
}

CsvCore& create(const std::string& letter) {
    py::gil_scoped_acquire gil;
    if (letter == "V") return CsvVaex::construct();
    if (letter == "X") return CsvXorbits::construct();
    return CsvPandas::construct();
}

}  // namespace engines
