# The frame of separated text read by the parallel reader (mycore/DuckPandasCsv.h)
# from its columns, as pandas' C parser would have made it.
import numpy as np
import pandas as pd


def frame_from_columns(columns, kinds, labels):
    """columns: (name, type word, values, missing) each; kinds: "plain" or
    "flag_object" (flags with missing values: objects True/False/NaN);
    labels: the header's names, or None for 0, 1, 2, ..."""
    data = {}
    for i, ((_, word, values, missing), kind) in enumerate(zip(columns, kinds)):
        if kind == "flag_object":
            out = values.astype(object)
            out[missing] = np.nan
            values = out
        data[i] = values
    frame = pd.DataFrame(data, copy=False)
    frame.columns = pd.Index(labels, dtype=object) if labels is not None else pd.RangeIndex(len(columns))
    return frame
