// The accelerated engine: the in-memory engine running on the accelerated
// frame library (our layer on dask, mycore/python/xorbits_layer.py) instead of
// pandas. Every operation is inherited from CsvPandas, whose pd and np are
// bound to the library's pandas- and numpy-compatible layers; the engine has
// its own start, its own reading of separated text, its own advanced save and
// its own pivot table.
//
// The library's runtime: dask's threaded scheduler in this process by default
// (a thread per core), or the dask.distributed scheduler whose address
// setRuntime names before the first construction. A scheduler that cannot be
// reached stops the construction with a message naming the address.
#pragma once

#include <string>

#include "mycore/CsvPandas.h"

class CsvXorbits : public CsvPandas, public Singleton<CsvXorbits> {
    friend class Singleton<CsvXorbits>;

public:
    using Singleton<CsvXorbits>::instance;
    using Singleton<CsvXorbits>::construct;
    using Singleton<CsvXorbits>::destroy;
    using Singleton<CsvXorbits>::exists;
    using Singleton<CsvXorbits>::first_time_flag;

    // Where the library computes, taken by the next first construction: an
    // empty address means the threaded scheduler with `threads` threads (0: a
    // thread per core); otherwise the address of a dask scheduler
    // ("tcp://host:port" or "host:port").
    static void setRuntime(const std::string& address, int threads = 0);

    // Loads the library, starts it, then runs the in-memory engine's binding
    // with the core type "xorbits" (which starts it once more, prints its
    // banner line and sets the display options). Logs the runtime at INFO.
    void setUp();

    // Reads the separated-text file at filename through the library's
    // read_csv (header, encoding, on_bad_lines unless the parser is "pyarrow",
    // sep, engine) and registers the frame under filename. A name already
    // registered is answered at once and not read again. A failure removes the
    // entry and throws, carrying the failure's message.
    PyResult OpenCsv(const std::string& filename, const py::dict& params_dict) override;
    // Writes the frame whole, cut by key or cut by count (to_ext, encoding,
    // header, index, cut, cut_key). Whole with an extension other than csv, xls
    // or xlsx goes to SaveDataFiles with file_type, segment and lineterminator
    // set in the caller's map; pieces are workbooks for xls/xlsx and
    // comma-separated text for every other extension.
    PyResult cutSavetoCsvorExcel(const std::string& filename, const std::string& to_filename,
                                        const py::dict& params_dict) override;
    // The library's pivot_table of the frame with index, columns, values,
    // aggfunc, fill_value, dropna and margins_name; margins is read but not
    // passed. Registered under filename + "(PivotTable)".
    PyResult PivotTable(const std::string& filename, const py::dict& params_dict) override;

protected:
    CsvXorbits();
};
