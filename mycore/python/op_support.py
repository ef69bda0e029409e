# Support for the frame operations: the literal form of a value, calls that
# refuse to drop columns silently, and typed values for an edited row.
import ast, warnings
import numpy as np
import pandas as pd

def _same(a, b):
    if type(a) is not type(b):
        return False
    if isinstance(a, (list, tuple)):
        return len(a) == len(b) and all(_same(x, y) for x, y in zip(a, b))
    if isinstance(a, dict):
        return _same(list(a.items()), list(b.items()))
    if isinstance(a, float) and a != a:
        return False
    return a == b

def literal(value):
    text = repr(value)
    try:
        back = ast.literal_eval(text)
    except Exception:
        return ''
    return text if _same(back, value) else ''

_DROPPED = ('Dropping invalid columns', 'pivot_table dropped a column')

def call_strict(fn, args, kwargs, what):
    with warnings.catch_warnings():
        for message in _DROPPED:
            warnings.filterwarnings('error', message=message, category=FutureWarning)
        try:
            return fn(*args, **kwargs)
        except FutureWarning as w:
            if not str(w).startswith(_DROPPED):
                raise
    raise TypeError(f'{what} cannot be applied to every column (such as a text column); '
                    'select only the columns it applies to')

class Refused(ValueError):
    pass

def _dtype_of(df, col):
    try:
        if col not in df.columns:
            return None
        loc = df.columns.get_loc(col)
    except (TypeError, KeyError):
        return None
    if isinstance(loc, slice):
        loc = loc.start
    elif not isinstance(loc, int):
        loc = int(np.flatnonzero(loc)[0])
    return df.dtypes.iloc[loc]

def _integer(s, dtype):
    try:
        v = int(s)
    except ValueError:
        f = float(s)
        if not f.is_integer():
            raise
        v = int(f)
    info = np.iinfo(getattr(dtype, 'numpy_dtype', dtype))
    if not info.min <= v <= info.max:
        raise ValueError(s)
    return v

def _convert(text, dtype):
    kind = getattr(dtype, 'kind', 'O')
    if kind in 'OSUV':
        return text
    s = text.strip()
    if not s:
        return None
    if kind == 'b':
        low = s.lower()
        if low in ('true', '1'):
            return True
        if low in ('false', '0'):
            return False
        raise ValueError(s)
    if kind in 'iu':
        return _integer(s, dtype)
    if kind == 'f':
        return float(s)
    if kind == 'c':
        return complex(s)
    if kind == 'M':
        ts = pd.Timestamp(s)
        tz = getattr(dtype, 'tz', None)
        if tz is not None and ts is not pd.NaT and ts.tzinfo is None:
            ts = ts.tz_localize(tz)
        return ts
    if kind == 'm':
        return pd.Timedelta(s)
    return text

def convert_row(df, values, refused):
    columns, out = [], []
    for col, value in values.items():
        dtype = _dtype_of(df, col)
        if dtype is not None and isinstance(value, str):
            try:
                value = _convert(value, dtype)
            except (ValueError, TypeError, OverflowError):
                raise Refused(f'{refused}{col!r} ({dtype}): {value!r}') from None
        columns.append(col)
        out.append(value)
    return columns, out

def set_cell(df, row, col, text, refused):
    """Writes text into the cell at (row, col) by position, converted to the
    column's type; raises Refused, changing nothing, when the column cannot
    take it. Answers the value now in the cell."""
    dtype = df.dtypes.iloc[col]
    label = df.columns[col]
    def refuse():
        return Refused(f'{refused}{label!r} ({dtype}): {text!r}')
    try:
        value = _convert(text, dtype)
    except (ValueError, TypeError, OverflowError):
        raise refuse() from None
    tz = getattr(dtype, 'tz', None)
    if tz is not None and isinstance(value, pd.Timestamp) and value.tzinfo is not None:
        value = value.tz_convert(tz)
    # A plain integer or boolean column holds no missing value: pandas would
    # turn the whole column into floats or objects.
    if value is None and isinstance(dtype, np.dtype) and dtype.kind in 'iub':
        raise refuse()
    try:
        df.iat[row, col] = value
    except (ValueError, TypeError, OverflowError):
        raise refuse() from None
    return df.iat[row, col]
