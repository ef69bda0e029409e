#include "mycore/CsvXorbits.h"

#include "mycore/CsvPandas_opsupport.h"
#include "mycore/DuckPandasCsv.h"
#include "myutil/getPrintText.h"
#include "myutil/log.h"

namespace {

struct RuntimeSettings {
    std::string address;
    int threads = 0;
};

RuntimeSettings& runtimeSettings() {
    static RuntimeSettings settings;
    return settings;
}

py::module_ layer() { return pyhost::helperModule("xorbits_layer"); }

// A failure of the reading, passed on with the message it carried.
struct ReadFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace

CsvXorbits::CsvXorbits() { module_globals_["__name__"] = "mycore.CsvXorbits"; }

void CsvXorbits::setRuntime(const std::string& address, int threads) {
    runtimeSettings().address = address;
    runtimeSettings().threads = threads;
}

void CsvXorbits::setUp() {
    // The library: our layer, registered as the modules xorbits,
    // xorbits.pandas and xorbits.numpy, told where to compute, then started.
    py::module_ xorbits = layer().attr("install")();
    xorbits.attr("configure")(runtimeSettings().address, runtimeSettings().threads);
    py::module_::import("xorbits.numpy");
    py::module_::import("xorbits.pandas");
    xorbits.attr("init")();
    // The in-memory engine's binding on the library (it starts it again,
    // which changes nothing).
    bindCore("xorbits");
    zlog::info("加速引擎运行环境：" + pyhost::str(xorbits.attr("describe_runtime")()));
    static bool registered = false;
    if (!registered) {
        registered = true;
        pyhost::atShutdown([] {
            py::gil_scoped_acquire gil;
            CsvXorbits::destroy();
            try {
                py::module_ sys = py::module_::import("sys");
                py::object lib = sys.attr("modules").attr("get")("xorbits");
                if (!lib.is_none() && py::hasattr(lib, "shutdown")) lib.attr("shutdown")();
            } catch (const std::exception&) {
                // the runtime goes with the process
            }
        });
    }
}

PyResult CsvXorbits::OpenCsv(const std::string& filename, const py::dict& params_dict) {
    py::object header = params_dict["header"];
    py::object on_bad_lines = params_dict["on_bad_lines"];
    py::object encoding = params_dict["encoding"];
    py::object segment = params_dict["segment"];
    py::object engine = params_dict["engine"];

    if (dataframe_dicts.contains(py::str(filename)))
        return pyresult::make(pyresult::kOK, statusWord("opencsv_result", "文件已打开，文件名为：") + filename + "\n",
                              filename);

    const bool pyarrow = py::isinstance<py::str>(engine) && engine.cast<std::string>() == "pyarrow";
    try {
        GetPrint capture;
        // The parser choice "pyarrow": DuckDB's parallel reader (the frame the
        // C parser gives, as a frame of the library), or the C parser where
        // the two could differ.
        py::object df = py::none();
        if (pyarrow) {
            const std::string codec = encoding.is_none() ? std::string("utf-8") : pyhost::str(encoding);
            df = duckpandascsv::readOrLog(filename, header, codec, segment);
            if (!df.is_none()) df = pd().attr("DataFrame")(df, py::arg("copy") = false);
        }
        if (df.is_none()) {
            py::dict kwargs;
            kwargs["header"] = header;
            kwargs["encoding"] = encoding;
            kwargs["on_bad_lines"] = on_bad_lines;
            kwargs["sep"] = segment;
            kwargs["engine"] = pyarrow ? py::object(py::str("c")) : engine;
            df = pd().attr("read_csv")(filename, **kwargs);
        }
        store(filename, df);
        const std::string warnings = capture.getFormatErrText();
        // No encoding named: the reader's own, UTF-8.
        const std::string used = encoding.is_none() ? std::string("utf-8") : pyhost::str(encoding);
        return pyresult::make(pyresult::kOK,
                              statusWord("opencsv_result_1", "打开文件操作成功，文件名为：") + filename + "\n" +
                                  statusWord("opencsv_result_2", "文件编码为：") + used + "\n" +
                                  statusWord("opencsv_result_3", "警告行数为：") + warnings + "\n",
                              filename);
    } catch (py::error_already_set&) {
        // A Python failure keeps its kind: the opening operation tries "gbk"
        // once more after a failure to decode.
        ReleaseDataFrameFromDicts(filename);
        throw;
    } catch (const std::exception& e) {
        ReleaseDataFrameFromDicts(filename);
        throw ReadFailure(errorText(e));
    }
}

PyResult CsvXorbits::cutSavetoCsvorExcel(const std::string& filename, const std::string& to_filename,
                                                const py::dict& params_dict) {
    // All six keys are read first: a missing one is the caller's error.
    const std::string to_ext = py::object(params_dict["to_ext"]).cast<std::string>();
    py::object encoding = params_dict["encoding"];
    py::object header = params_dict["header"];
    py::object index = params_dict["index"];
    py::object cut = params_dict["cut"];
    const std::string cut_key = py::object(params_dict["cut_key"]).cast<std::string>();

    const bool whole = cut.equal(py::int_(1)) && cut_key.empty();
    if (!whole || to_ext == "xls" || to_ext == "xlsx" || to_ext == "csv")
        // Workbooks and comma-separated text, whole or in pieces (pieces are
        // comma-separated text for every extension but xls and xlsx).
        return CsvPandas::cutSavetoCsvorExcel(filename, to_filename, params_dict);

    // Any other type, whole: the general save writes it, by the type named in
    // the caller's map.
    return guarded(filename, [&]() -> PyResult {
        zlog::info("cutSavetoCsvorExcel 存储的参数为：" + to_filename + " " + to_ext + " " + pyhost::str(encoding) +
                   " " + pyhost::str(header) + " " + pyhost::str(index) + " " + pyhost::str(cut) + " " + cut_key);
        params_dict["file_type"] = to_ext;
        params_dict["segment"] = ",";
        params_dict["lineterminator"] = "\n";
        PyResult saved = SaveDataFiles(filename, to_filename + "." + to_ext, params_dict);
        if (pyresult::kind(saved) == pyresult::kException) return saved;
        return pyresult::make(
            pyresult::kOK,
            statusWord("savecsv_result", "保存文件操作成功，文件信息为：") + to_filename + "." + to_ext + "\n", filename);
    });
}

PyResult CsvXorbits::PivotTable(const std::string& filename, const py::dict& params_dict) {
    py::dict kwargs;
    for (const char* key : {"index", "columns", "values", "aggfunc", "fill_value", "margins", "dropna", "margins_name"})
        kwargs[key] = params_dict[key];
    // margins is read with the others but not passed: the library's default applies.
    PyDict_DelItemString(kwargs.ptr(), "margins");
    const std::string to_filename = filename + "(PivotTable)";
    return guarded(filename, [&] {
        py::object table = opsupport::callStrict(pyhost::str(kwargs["aggfunc"]), pd().attr("pivot_table"),
                                                 py::make_tuple(frame(filename)), kwargs);
        store(to_filename, table);
        return pyresult::newFrame(statusWord("pivot_table_result", "数据透视操作成功，透视参数信息为：") +
                                      pyhost::str(kwargs["index"]) + "|" + pyhost::str(kwargs["columns"]) + "|" +
                                      pyhost::str(kwargs["values"]) + "|" + pyhost::str(kwargs["aggfunc"]) + "\n",
                                  to_filename);
    });
}
