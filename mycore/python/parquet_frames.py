# Frames to and from Parquet files: what each pandas column becomes in the
# file, and how the frame is put together again from the file's columns.
#
# The columns themselves travel as (type word, values, missing) between this
# module and the program's DuckDB layer (mycore/DuckArrays.h), which writes and
# reads the file. What the file's own types do not hold (categories with their
# order, nullable integers and flags, time zones, time spans, the row labels,
# column labels that are no text) goes into the file's key-value metadata:
# under "pandas" in the form other Parquet writers for pandas use, so that
# other readers find the types too, and under "zerav.pandas" exactly, for
# this program.
import json

import numpy as np
import pandas as pd

PANDAS_KEY = "pandas"
OWN_KEY = "zerav.pandas"
OWN_VERSION = 1


class Refused(ValueError):
    """A frame (or one of its columns) that a Parquet file cannot hold."""


def _label(value):
    # A column or index label as JSON keeps it: text and numbers as they are.
    if value is None or isinstance(value, (str, bool, int, float)):
        return value
    if isinstance(value, (np.integer,)):
        return int(value)
    if isinstance(value, (np.floating,)):
        return float(value)
    if isinstance(value, np.bool_):
        return bool(value)
    return str(value)


def _json_values(values):
    # A list of category values as JSON holds them, or None when it cannot.
    out = []
    for v in values:
        v = _label(v)
        if not isinstance(v, (str, bool, int, float)):
            return None
        out.append(v)
    return out


_NULLABLE = {"Int8": "int8", "Int16": "int16", "Int32": "int32", "Int64": "int64", "UInt8": "uint8",
             "UInt16": "uint16", "UInt32": "uint32", "UInt64": "uint64", "Float32": "float32",
             "Float64": "float64", "boolean": "bool"}


def _column_plan(s, name):
    """(type word, values, missing, pandas type, numpy type, pandas metadata, own entry)."""
    dtype = s.dtype
    own = {"dtype": str(dtype)}
    if isinstance(dtype, np.dtype) and dtype.kind == "O":
        return _object_plan(s, name, own)
    missing = s.isna().to_numpy()
    gaps = missing if missing.any() else None
    if isinstance(dtype, pd.CategoricalDtype):
        cats = dtype.categories
        codes = s.cat.codes.to_numpy()
        values = cats.take(np.where(codes < 0, 0, codes)) if len(cats) else pd.Index([None] * len(s), dtype=object)
        inner = _column_plan(pd.Series(values, index=s.index), name)
        stored = _json_values(cats) if cats.dtype.kind not in "mM" else [str(v) for v in cats]
        own.update({"cat_dtype": inner[6]["dtype"], "categories": stored, "ordered": bool(dtype.ordered)})
        meta = {"num_categories": len(cats), "ordered": bool(dtype.ordered)}
        return (inner[0], inner[1], gaps, "categorical", str(codes.dtype), meta, own)
    if isinstance(dtype, pd.DatetimeTZDtype):
        ns = s.dt.tz_convert("UTC").dt.tz_localize(None).to_numpy().view("int64").copy()
        ns[missing] = 0
        meta = {"timezone": str(dtype.tz)}
        if (ns % 1000 == 0).all():
            return ("timestamptz_us", ns // 1000, gaps, "datetimetz", "datetime64[ns]", meta, own)
        return ("timestamp_ns", ns, gaps, "datetimetz", "datetime64[ns]", meta, own)
    if str(dtype) in _NULLABLE:
        base = _NULLABLE[str(dtype)]
        values = s.to_numpy(dtype=base, na_value=False if base == "bool" else 0)
        return (base, values, gaps, base, str(dtype), None, own)
    if isinstance(dtype, pd.StringDtype):
        values = s.astype(object).where(~missing, None).to_numpy()
        return ("str", values, gaps, "unicode", "string", None, own)
    if isinstance(dtype, np.dtype):
        if dtype.kind == "b":
            return ("bool", s.to_numpy(), None, "bool", "bool", None, own)
        if dtype.kind in "iu" or dtype.name in ("float32", "float64"):
            return (dtype.name, s.to_numpy(), None, dtype.name, dtype.name, None, own)
        if dtype.name == "float16":
            return ("float32", s.to_numpy().astype("float32"), None, "float16", "float16", None, own)
        if dtype.kind == "M":
            ns = s.to_numpy().astype("datetime64[ns]").view("int64").copy()
            ns[missing] = 0
            return ("timestamp_ns", ns, gaps, "datetime", "datetime64[ns]", None, own)
        if dtype.kind == "m":
            ns = s.to_numpy().astype("timedelta64[ns]").view("int64").copy()
            ns[missing] = 0
            return ("int64", ns, gaps, "timedelta", "timedelta64[ns]", None, own)
    raise Refused("the column %r has the type %s, which a Parquet file does not hold; nothing was written"
                  % (name, dtype))


def _object_plan(s, name, own):
    values = s.to_numpy()
    # A column of texts (or bytes) only, the usual case, needs no search for
    # missing values, which costs more than the writing itself.
    whole = pd.api.types.infer_dtype(values, skipna=False)
    if whole in ("string", "bytes"):
        return ("str" if whole == "string" else "bytes", values, None, "unicode" if whole == "string" else "bytes",
                "object", None, own)
    missing = s.isna().to_numpy()
    gaps = missing if missing.any() else None
    kind = pd.api.types.infer_dtype(s, skipna=True)
    if kind in ("string", "empty"):
        if gaps is not None:
            values = np.where(missing, None, values)
        return ("str", values, gaps, "unicode" if kind == "string" else "empty", "object", None, own)
    if kind == "bytes":
        if gaps is not None:
            values = np.where(missing, None, values)
        return ("bytes", values, gaps, "bytes", "object", None, own)
    if kind == "boolean":
        flags = np.array([bool(v) if not m else False for v, m in zip(values, missing)], dtype=bool)
        return ("bool", flags, gaps, "bool", "object", None, own)
    if kind == "date":
        days = np.array([0 if m else v.toordinal() - 719163 for v, m in zip(values, missing)], dtype="int32")
        return ("date", days, gaps, "date", "object", None, own)
    kinds = sorted({type(v).__name__ for v, m in zip(values, missing) if not m})
    if len(kinds) > 1:
        raise Refused("the column %r holds values of several types (%s); a Parquet column holds one type, so "
                      "nothing was written. Convert the column first, for example with df[%r].astype(str)"
                      % (name, ", ".join(kinds), name))
    raise Refused("the column %r holds values of the type %s, which a Parquet file does not hold; nothing was "
                  "written" % (name, kinds[0] if kinds else kind))


def plan_write(df, index):
    """(columns, field names, key-value metadata) for writing df.

    columns: (type word, values, missing) for each field, row labels first
    when they are written; metadata: {key: JSON text}."""
    if isinstance(df.columns, pd.MultiIndex):
        raise Refused("the frame has column labels of several levels, which a Parquet file does not hold; "
                      "nothing was written")
    labels = list(df.columns)
    fields = [str(c) for c in labels]
    if len(set(f.lower() for f in fields)) != len(fields):
        seen, twice = set(), []
        for f in fields:
            if f.lower() in seen:
                twice.append(f)
            seen.add(f.lower())
        raise Refused("the column names %s occur more than once (upper and lower case count as the same); "
                      "nothing was written" % ", ".join(repr(t) for t in twice))
    columns, meta_columns, own_columns, index_columns, own_index = [], [], [], [], {"kind": "none"}
    idx = df.index
    if index:
        if isinstance(idx, pd.RangeIndex):
            index_columns.append({"kind": "range", "name": _label(idx.name), "start": int(idx.start),
                                  "stop": int(idx.stop), "step": int(idx.step)})
            own_index = {"kind": "range", "name": _label(idx.name), "start": int(idx.start),
                         "stop": int(idx.stop), "step": int(idx.step)}
        else:
            own_index = {"kind": "fields", "fields": []}
            taken = {f.lower() for f in fields}
            for i in range(idx.nlevels):
                level = idx.get_level_values(i)
                name = level.name
                field = name if isinstance(name, str) and name.lower() not in taken else "__index_level_%d__" % i
                taken.add(field.lower())
                plan = _column_plan(pd.Series(level, index=idx), field)
                columns.append(plan[:3])
                index_columns.append(field)
                meta_columns.append({"name": _label(name), "field_name": field, "pandas_type": plan[3],
                                     "numpy_type": plan[4], "metadata": plan[5]})
                own = dict(plan[6], field=field, label=_label(name))
                own_columns.append(own)
                own_index["fields"].append(field)
    data_plans = []
    for j, (label, field) in enumerate(zip(labels, fields)):
        plan = _column_plan(df.iloc[:, j], label)
        data_plans.append((field, plan))
        meta_columns.append({"name": _label(label), "field_name": field, "pandas_type": plan[3],
                             "numpy_type": plan[4], "metadata": plan[5]})
        own_columns.append(dict(plan[6], field=field, label=_label(label)))
    columns = [p[:3] for _, p in data_plans] + columns
    names = fields + [f for f in index_columns if isinstance(f, str)]
    # Index fields go after the data, as other writers put them.
    label_kind = pd.api.types.infer_dtype(df.columns, skipna=True) if len(labels) else "string"
    pandas_meta = {
        "index_columns": index_columns,
        "column_indexes": [{"name": _label(df.columns.name), "field_name": _label(df.columns.name),
                            "pandas_type": "unicode" if label_kind in ("string", "empty") else label_kind,
                            "numpy_type": str(df.columns.dtype), "metadata": {"encoding": "UTF-8"}
                            if label_kind in ("string", "empty") else None}],
        "columns": [m for m in meta_columns if m["field_name"] not in index_columns]
        + [m for m in meta_columns if m["field_name"] in index_columns],
        "creator": {"library": "zerav", "version": "1"},
        "pandas_version": pd.__version__,
    }
    own_meta = {"version": OWN_VERSION, "columns": own_columns, "index": own_index,
                "columns_name": _label(df.columns.name), "columns_dtype": str(df.columns.dtype)}
    return columns, names, {PANDAS_KEY: json.dumps(pandas_meta, ensure_ascii=False),
                            OWN_KEY: json.dumps(own_meta, ensure_ascii=False)}


# ---------------------------------------------------------------- reading

_UNITS = {"timestamp_ns": "ns", "timestamp_us": "us", "timestamp_ms": "ms", "timestamp_s": "s",
          "timestamptz_us": "us"}


def _plain(word, values, missing):
    # The column as a reader without any metadata gives it.
    if word in _UNITS:
        out = values.view("datetime64[%s]" % _UNITS[word]).astype("datetime64[ns]")
        if missing is not None:
            out[missing] = np.datetime64("NaT")
        if word == "timestamptz_us":
            return pd.DatetimeIndex(out).tz_localize("UTC")
        return out
    if word == "date":
        dates = values.astype("int64").view("datetime64[D]").astype(object)
        if missing is not None:
            dates[missing] = None
        return dates
    if missing is None or word in ("str", "bytes"):
        return values
    if word == "bool":
        out = values.astype(object)
        out[missing] = None
        return out
    if word.startswith(("int", "uint")):
        out = values.astype("float64")
        out[missing] = np.nan
        return out
    return values


def _ns(word, values):
    if word in _UNITS:
        return values.view("datetime64[%s]" % _UNITS[word]).astype("datetime64[ns]").view("int64")
    return values.astype("int64")


def _typed(word, values, missing, dtype, entry):
    # The column with the pandas type the metadata names.
    if dtype is None:
        return _plain(word, values, missing)
    if dtype == "category":
        inner = _typed(word, values, missing, entry.get("cat_dtype"), {})
        cats = entry.get("categories")
        ordered = bool(entry.get("ordered", False))
        if cats is not None:
            cat_dtype = entry.get("cat_dtype")
            if cat_dtype and (cat_dtype.startswith("datetime64") or cat_dtype.startswith("timedelta64")):
                index = pd.Index(pd.to_datetime(cats) if cat_dtype.startswith("datetime64")
                                 else pd.to_timedelta(cats))
            else:
                index = pd.Index(cats, dtype=cat_dtype if cat_dtype in ("object", "string") or
                                 (cat_dtype and np.dtype(cat_dtype).kind in "biuf") else None)
            return pd.Categorical(inner, categories=index, ordered=ordered)
        return pd.Categorical(inner, ordered=ordered)
    if dtype in _NULLABLE:
        base = _NULLABLE[dtype]
        mask = missing if missing is not None else np.zeros(len(values), dtype=bool)
        if base == "bool":
            return pd.arrays.BooleanArray(values.astype(bool), mask)
        if base.startswith("float"):
            return pd.arrays.FloatingArray(values.astype(base), mask)
        return pd.arrays.IntegerArray(values.astype(base), mask)
    if dtype == "string":
        return pd.array(values, dtype="string")
    if dtype.startswith("datetime64[ns, "):
        ns = _ns(word, values)
        out = ns.view("datetime64[ns]").copy()
        if missing is not None:
            out[missing] = np.datetime64("NaT")
        return pd.DatetimeIndex(out).tz_localize("UTC").tz_convert(dtype[len("datetime64[ns, "):-1])
    if dtype.startswith("datetime64"):
        out = _ns(word, values).view("datetime64[ns]").copy()
        if missing is not None:
            out[missing] = np.datetime64("NaT")
        return out
    if dtype.startswith("timedelta64"):
        out = _ns(word, values).view("timedelta64[ns]").copy()
        if missing is not None:
            out[missing] = np.timedelta64("NaT")
        return out
    if dtype == "object":
        return _plain(word, values, missing).astype(object) if word not in ("str", "bytes") else values
    try:
        np_dtype = np.dtype(dtype)
    except TypeError:
        return _plain(word, values, missing)
    if missing is not None:
        return _plain(word, values, missing)
    return values.astype(np_dtype, copy=False)


def _entries(kv):
    # Per field: (own entry or None, pandas entry or None), and both documents.
    own, meta = None, None
    try:
        own = json.loads(kv[OWN_KEY]) if OWN_KEY in kv else None
        if own is not None and own.get("version") != OWN_VERSION:
            own = None
    except ValueError:
        own = None
    try:
        meta = json.loads(kv[PANDAS_KEY]) if PANDAS_KEY in kv else None
    except ValueError:
        meta = None
    return own, meta


def _pandas_dtype(entry):
    # The pandas type a "pandas" metadata entry names.
    if not entry:
        return None
    ptype, ntype = entry.get("pandas_type"), entry.get("numpy_type")
    if ptype == "categorical":
        return "category"
    if ptype == "datetimetz":
        tz = (entry.get("metadata") or {}).get("timezone")
        return "datetime64[ns, %s]" % tz if tz else None
    if ptype in ("unicode", "bytes", "empty", "mixed", "date", "decimal", "object"):
        return "object" if ntype == "object" else ntype
    return ntype


def build_frame(columns, kv):
    """The frame from the file's columns ((field, type word, values, missing)
    each) and its key-value metadata ({key: text})."""
    own, meta = _entries(kv)
    by_field = {}
    order = [c[0] for c in columns]
    if own is not None:
        for e in own.get("columns", []):
            by_field[e["field"]] = (e.get("dtype"), e, e.get("label"))
    elif meta is not None:
        for e in meta.get("columns", []):
            if e.get("field_name") is None:
                continue
            d = _pandas_dtype(e)
            extra = {"ordered": bool((e.get("metadata") or {}).get("ordered", False))}
            by_field[e["field_name"]] = (d, extra, e.get("name"))
    arrays = {}
    for field, word, values, missing in columns:
        dtype, entry, _ = by_field.get(field, (None, {}, field))
        arrays[field] = _typed(word, values, missing, dtype, entry)

    index_fields, index = [], None
    nrows = len(columns[0][2]) if columns else 0
    stored_index = own.get("index") if own is not None else None
    if stored_index is not None:
        if stored_index.get("kind") == "range":
            index = pd.RangeIndex(stored_index["start"], stored_index["stop"], stored_index["step"], name=stored_index.get("name"))
        elif stored_index.get("kind") == "fields":
            index_fields = [f for f in stored_index["fields"] if f in arrays]
    elif meta is not None:
        for item in meta.get("index_columns", []):
            if isinstance(item, dict) and item.get("kind") == "range":
                index = pd.RangeIndex(item["start"], item["stop"], item["step"], name=item.get("name"))
            elif isinstance(item, str) and item in arrays:
                index_fields.append(item)
    if index_fields:
        names = [by_field.get(f, (None, None, f))[2] for f in index_fields]
        names = [None if isinstance(n, str) and n.startswith("__index_level_") else n for n in names]
        levels = [pd.Index(arrays[f]) for f in index_fields]
        index = levels[0].rename(names[0]) if len(levels) == 1 else pd.MultiIndex.from_arrays(levels, names=names)
    if index is not None and len(index) != nrows:
        index = None
    data_fields = [f for f in order if f not in index_fields]
    labels = [by_field.get(f, (None, None, f))[2] for f in data_fields]
    frame = pd.DataFrame({i: pd.Series(arrays[f], copy=False) if not isinstance(arrays[f], pd.DatetimeIndex)
                          else pd.Series(arrays[f], copy=False).reset_index(drop=True)
                          for i, f in enumerate(data_fields)})
    if not data_fields:
        frame = pd.DataFrame(index=pd.RangeIndex(nrows))
    col_dtype = own.get("columns_dtype") if own is not None else None
    try:
        frame.columns = pd.Index(labels, dtype=col_dtype if col_dtype in ("object", "int64", "float64") else None,
                                 name=own.get("columns_name") if own is not None else None)
    except (TypeError, ValueError):
        frame.columns = pd.Index(labels)
    if index is not None:
        frame.index = index
    return frame
