# Writers' helpers for saving frames: guarded writes and the parts of a write
# that need Python's own files, processes or databases.
import io, ntpath, os, select, signal, sqlite3, warnings

def quiet(fn, *args, **kwargs):
    # Notices of the writers about their own future (the xls writer, to_latex)
    # are not the user's concern.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", FutureWarning)
        return fn(*args, **kwargs)

def _where(df, bad):
    # (row label, column, value) of the first value that bad() refuses,
    # column names and row labels included; None when there is none.
    for c in df.columns:
        if bad(c):
            return ("", c, c)
    if df.index.dtype == object:
        for label in df.index:
            if bad(label):
                return (label, "", label)
    for j in range(df.shape[1]):
        col = df.iloc[:, j]
        if col.dtype != object:
            continue
        hits = col.map(bad).to_numpy()
        if hits.any():
            k = int(hits.argmax())
            return (df.index[k], df.columns[j], col.iloc[k])
    return None

def _where_text(where_text, where):
    return where_text + " " + ", ".join(repr(x) for x in where)

def _first_unencodable(df, encoding):
    # Where the first text is that the encoding cannot hold.
    def bad(v):
        if not isinstance(v, str):
            return False
        try:
            v.encode(encoding)
            return False
        except UnicodeEncodeError:
            return True
        except LookupError:
            return False
    return _where(df, bad)

def to_excel_file(df, tmp, engine, header, index, where_text):
    # Through an open file: the temporary file's name has no workbook extension.
    try:
        with open(tmp, "wb") as f:
            quiet(df.to_excel, f, header=header, index=index, engine=engine)
    except Exception as e:
        # The worksheet writer refuses control characters with an exception
        # that says nothing: the message names it and the first such value.
        from openpyxl.utils.exceptions import IllegalCharacterError
        if not isinstance(e, IllegalCharacterError):
            raise
        from openpyxl.cell.cell import ILLEGAL_CHARACTERS_RE
        where = _where(df, lambda v: isinstance(v, str) and ILLEGAL_CHARACTERS_RE.search(v) is not None)
        if where is None:
            raise
        raise ValueError((str(e).strip() or type(e).__name__) + "\n" + _where_text(where_text, where)) from None

def encode_guard(df, encoding, where_text, fn, /, *args, **kwargs):
    # A text the encoding cannot hold: the message says where it is.
    try:
        return fn(*args, **kwargs)
    except UnicodeEncodeError as e:
        where = _first_unencodable(df, encoding)
        if where is None:
            raise
        raise ValueError(str(e) + "\n" + _where_text(where_text, where)) from None

def to_latex_file(df, tmp, header, index, encoding, where_text):
    # Whole cells: the writer otherwise cuts texts at the display width.
    import pandas
    with pandas.option_context("display.max_colwidth", None):
        encode_guard(df, encoding, where_text, quiet, df.to_latex, tmp, header=header, index=index,
                     encoding=encoding)

def _hdf_write_and_check(pd, df, tmp, mode):
    df.to_hdf(tmp, key="zerav", mode=mode)
    # The HDF5 library does not report every failed write (a full disk among
    # them): the frame is read back before the file may replace anything.
    try:
        back = pd.read_hdf(tmp, "zerav")
    except Exception as e:
        raise OSError("the HDF5 file could not be written completely, the disk may be full (" + str(e) + ")") from None
    if back.shape != df.shape:
        raise OSError("the HDF5 file could not be written completely")

def _read_until_closed(fd):
    # Waits in short steps, so that a stop of the work is taken.
    data = b""
    while True:
        if not select.select([fd], [], [], 0.25)[0]:
            continue
        part = os.read(fd, 65536)
        if not part:
            return data
        data += part

def to_hdf_file(pd, df, tmp, existed, target):
    mode = "a" if existed else "w"
    if not hasattr(os, "fork"):
        _hdf_write_and_check(pd, df, tmp, mode)
        return
    # The HDF5 library is given the file in a child process: a write that
    # fails there leaves the library holding the file open (and touching it
    # again when the program ends), which must not happen to this process.
    r, w = os.pipe()
    pid = os.fork()
    if pid == 0:
        code = 1
        try:
            os.close(r)
            try:
                _hdf_write_and_check(pd, df, tmp, mode)
                code = 0
            except BaseException as e:
                os.write(w, str(e).encode("utf-8", "replace")[:8000])
        finally:
            os._exit(code)
    os.close(w)
    try:
        message = _read_until_closed(r)
        _, status = os.waitpid(pid, 0)
    except BaseException:
        # The work was stopped: the child writing the file ends with it.
        try:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        except OSError:
            pass  # already gone and collected
        raise
    finally:
        os.close(r)
    if status != 0:
        text = message.decode("utf-8", "replace") or "the HDF5 writer ended abnormally (status " + str(status) + ")"
        raise OSError(text + ": " + target)

def clipboard_text(df, sep, index):
    # The text the library's clipboard writer puts on the clipboard.
    if sep is None:
        sep = "\t"
    try:
        buf = io.StringIO()
        df.to_csv(buf, sep=sep, encoding="utf-8", index=index)
        return buf.getvalue()
    except TypeError:
        warnings.warn("to_clipboard in excel mode requires a single character separator.")
        import pandas
        with pandas.option_context("display.max_colwidth", None):
            return df.to_string(index=index)

def sqlite_table_name(filename):
    # The sheet or table part of a frame name; the whole name without one.
    if "---" not in filename:
        return filename
    name = filename.rsplit("---", 1)[1]
    return name if name else ntpath.basename(filename)

def _refuse_if_in_use(target):
    # A journal beside the database belongs to the file being replaced: left
    # there, it would be applied to the new file. Its presence means that
    # another program has the database open (or did not close it).
    for suffix in ("-wal", "-journal"):
        if os.path.exists(target + suffix):
            raise sqlite3.OperationalError(
                "the database is in use by another program (" + os.path.basename(target + suffix)
                + " is present): " + target)

def sqlite_write(df, table, target, tmp, existed):
    if existed:
        _refuse_if_in_use(target)
        # The database as it is now becomes the copy that receives the table
        # (read through the database's own locking, so a change being made by
        # another program is not copied half-done).
        src = sqlite3.connect(target)
        try:
            dst = sqlite3.connect(tmp)
            try:
                src.backup(dst)
            finally:
                dst.close()
        finally:
            src.close()
        _refuse_if_in_use(target)
    con = sqlite3.connect(tmp)
    try:
        # The library quotes the table and column names as identifiers and
        # passes the values as bound parameters.
        df.to_sql(table, con, if_exists="replace", index=False)
        con.commit()
    finally:
        con.close()

def key_pieces(df, key):
    # (value, rows) for each distinct value of the column, rows without a
    # value included (as one piece of their own); rows keep their order.
    col = df[key]
    if col.ndim != 1:
        raise ValueError("the column name " + repr(key) + " is not unique")
    return [(k, piece) for k, piece in df.groupby(col, sort=False, dropna=False, observed=True)]
