// Frames for the data-view benchmark and demo: n rows x 30 columns with
// Chinese column names, Chinese and full-width cells, integers, floats and
// times; the column "编号" holds the row's position. About 125 bytes a row.
#pragma once

#include <string>

#include "mycore/FrameAccess.h"
#include "myutil/pyhost.h"

namespace viewsbench {

// The display options the in-memory engine sets at its start.
inline void setEngineDisplayOptions() {
    py::dict g;
    g["__builtins__"] = py::module_::import("builtins");
    pyhost::run(R"PY(
import pandas as pd
pd.set_option("display.unicode.ambiguous_as_wide", True)
pd.set_option("display.unicode.east_asian_width", True)
pd.set_option("display.width", None)
pd.set_option("display.max_rows", 50)
pd.set_option("display.max_columns", 50)
)PY",
                "exec", g, g);
}

// A window onto frame, read as the in-memory engine reads its frames.
inline FrameWindow windowOf(const py::object& frame) {
    static const FrameAccess plain;
    return plain.window(frame);
}

inline py::object makeFrame(long long rows) {
    py::dict g;
    g["__builtins__"] = py::module_::import("builtins");
    g["n"] = rows;
    pyhost::run(R"PY(
import numpy as np, pandas as pd
rng = np.random.default_rng(7)
d = {}
d["编号"] = np.arange(n, dtype=np.int64)
d["城市"] = pd.Categorical.from_codes(rng.integers(0, 6, n, dtype=np.int8),
                                      ["北京", "上海市", "广州", "深圳特区", "杭州", "乌鲁木齐市"])
d["名称"] = pd.Categorical.from_codes(rng.integers(0, 4, n, dtype=np.int8),
                                      ["产品A", "ＡＢＣ全角", "mixed混合text", "普通商品名称"])
for i in range(20):
    d["数量%d" % i] = rng.integers(0, 100000, n, dtype=np.int32)
for i in range(6):
    d["比例%d" % i] = rng.random(n, dtype=np.float32)
d["时间"] = pd.date_range("2020-01-01", periods=n, freq="s")
frame = pd.DataFrame(d)
)PY",
                "exec", g, g);
    return g["frame"];
}

}  // namespace viewsbench
