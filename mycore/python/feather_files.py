# Feather files of version 1 through the feather-format package. Version 2
# files are Arrow IPC files, which only the pyarrow library reads.
import warnings

V1_MAGIC = b"FEA1"
V2_MAGIC = b"ARROW1"


def _quiet(fn, *args):
    # The package's notices about pandas classes it looks for are not the user's concern.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", FutureWarning)
        warnings.simplefilter("ignore", DeprecationWarning)
        return fn(*args)


def read_feather(path):
    with open(path, "rb") as f:
        head = f.read(8)
    if head.startswith(V2_MAGIC):
        raise ValueError("the file is a Feather file of version 2 (an Arrow IPC file), which needs the Python "
                         "library pyarrow, which is not installed; only Feather files of version 1 are read")
    if not head.startswith(V1_MAGIC):
        raise ValueError("the file is not a Feather file")
    import feather
    return _quiet(feather.read_dataframe, path)


def write_feather(df, path):
    import pandas as pd
    index = df.index
    if not (isinstance(index, pd.RangeIndex) and index.start == 0 and index.step == 1):
        raise ValueError("a Feather file holds no row labels; this frame's row labels are not 0, 1, 2, ...: "
                         "keep them as a column first (df.reset_index()) or save as Parquet")
    if len(set(str(c) for c in df.columns)) != len(df.columns):
        raise ValueError("a Feather file needs distinct column names")
    if isinstance(df.columns, pd.MultiIndex):
        raise ValueError("a Feather file holds column labels of one level only")
    import feather
    _quiet(feather.write_dataframe, df.rename(columns=str), path)
