# The accelerated engine's frame library, on dask.
#
# The engine and its commands see three modules: `xorbits` (init() and the
# runtime), `xorbits.pandas` (the pandas-compatible layer) and `xorbits.numpy`
# (the numpy-compatible layer). install() puts them into sys.modules.
#
# Frames of the layer are pandas frames (DataFrame and Series here derive from
# pandas' own), so every call a pandas frame answers is answered, with the
# result pandas gives. The work dask does well is handed to dask: the frame is
# cut into row partitions (views, no copies) and the partitions are computed
# by dask's threaded scheduler in this process (a thread per core), or by the
# dask.distributed cluster named in the settings, which then holds the
# partitions and computes on them. The parallel roads are taken only where
# their answer is the one pandas gives:
#   - reading separated text: blocks of whole lines parsed in parallel;
#   - group-by with count, sum, mean, max or min over column keys: partial
#     aggregates per partition, combined in order;
#   - a left merge on a cluster: each partition of the left frame merged with
#     the right one (on one machine pandas' own merge is faster);
#   - describe on a cluster: one column per task.
# Every other call runs on pandas ("falls back"), and its frame results are
# frames of the layer again; the first fallback of each operation name is
# logged at INFO. Where a parallel road would be slower (small frames, a
# group-by over very many groups, a large right side of a merge) pandas is
# taken as well.
import functools
import inspect
import logging
import os
import sys
import threading
import types

import numpy
import pandas

PYTHON = '/usr/bin/python3.11'


class Options:
    """Bounds of the parallel roads (tests lower them to reach those roads)."""
    def __init__(self):
        # Frames with fewer rows are worked on by pandas directly.
        self.parallel_rows = 1_000_000
        # Files smaller than this are read by pandas directly.
        self.parallel_bytes = 32 << 20
        # A group-by whose sample has more distinct keys than this share of its
        # rows goes to pandas (the partial results would be as large as the data).
        self.group_share = 0.05
        # Rows of the group-by sample.
        self.group_sample = 200_000
        # Partitions per worker thread.
        self.partitions_per_thread = 1
        # Blocks of a file read per worker thread: smaller blocks keep less
        # text in flight at once (the peak memory of a read).
        self.read_blocks_per_thread = 3
        # Describe column by column in parallel on one machine too.
        self.parallel_describe = False


options = Options()
_log = logging.getLogger()
_noted = set()
_noted_lock = threading.Lock()


def _note_fallback(name, why=''):
    # Once per operation name: the log stays readable.
    with _noted_lock:
        if name in _noted:
            return
        _noted.add(name)
    _log.info('xorbits: %s runs on pandas%s', name, (' (' + why + ')') if why else '')


# ---------------------------------------------------------------- the runtime

class _Runtime:
    def __init__(self):
        self.address = ''
        self.threads = 0
        self.timeout = 10
        self.client = None
        self.pool = None
        self.nthreads = 1
        self.description = ''
        self.lock = threading.Lock()

    def start(self):
        with self.lock:
            if self.description:
                return self.description
            _pin_interpreter()
            import dask
            if self.address:
                import distributed
                import cloudpickle
                # The task functions live in this module, which the workers
                # cannot import: they travel by value.
                cloudpickle.register_pickle_by_value(sys.modules[__name__])
                try:
                    client = distributed.Client(self.address, timeout=self.timeout, set_as_default=False)
                except Exception as e:
                    raise RuntimeError(f'The dask scheduler at {self.address} cannot be reached: '
                                       f'{type(e).__name__}: {e}') from None
                self.client = client
                self.nthreads = max(1, sum(client.nthreads().values()))
                self.description = (f'dask {dask.__version__}, distributed scheduler {self.address} '
                                    f'({len(client.nthreads())} workers, {self.nthreads} threads)')
            else:
                from multiprocessing.pool import ThreadPool
                n = self.threads if self.threads > 0 else (os.cpu_count() or 1)
                self.pool = ThreadPool(n)
                self.nthreads = n
                self.description = f'dask {dask.__version__}, threaded scheduler, {n} threads'
            return self.description

    def stop(self):
        with self.lock:
            if self.client is not None:
                try:
                    self.client.close()
                except Exception:
                    pass
                self.client = None
            if self.pool is not None:
                self.pool.terminate()
                self.pool = None
            self.description = ''

    def partitions(self):
        return max(1, self.nthreads * options.partitions_per_thread)

    def map(self, fn, items, *common):
        """[fn(item, *common) for item in items], computed in parallel by dask."""
        if not self.description:
            self.start()
        items = list(items)
        if self.client is not None:
            # The partitions travel with their tasks to the workers, which
            # hold them while they compute.
            client = self.client
            shared = tuple(_plain(c) for c in common)
            futures = [client.submit(fn, _plain(x), *shared, pure=False) for x in items]
            try:
                return client.gather(futures)
            finally:
                for f in futures:
                    f.release()
        import dask.threaded
        name = 'zerav-task'
        graph = {(name, i): (_call, _Packed(fn, (_plain(x),) + tuple(_plain(c) for c in common)))
                 for i, x in enumerate(items)}
        keys = [(name, i) for i in range(len(items))]
        return dask.threaded.get(graph, keys, pool=self.pool, num_workers=self.nthreads)


class _Packed:
    # Arguments kept out of dask's view of the task (it would look into
    # tuples and lists for keys).
    __slots__ = ('fn', 'args')

    def __init__(self, fn, args):
        self.fn = fn
        self.args = args


def _call(packed):
    return packed.fn(*packed.args)


runtime = _Runtime()


def _pin_interpreter():
    # Worker processes are started from sys.executable: it must be the
    # interpreter that has the libraries.
    if os.path.exists(PYTHON):
        if sys.executable != PYTHON:
            sys.executable = PYTHON
        import multiprocessing
        multiprocessing.set_executable(PYTHON)


def _is_frame(x):
    return isinstance(x, (pandas.DataFrame, pandas.Series))


def _plain(x):
    # Partitions go to the workers as pandas' own frames (same data, no copy).
    if type(x) is DataFrame:
        return pandas.DataFrame(x, copy=False)
    if type(x) is Series:
        return pandas.Series(x, copy=False)
    return x


def _wrap(x):
    # Frame results of pandas become frames of the layer (same data, no copy).
    if isinstance(x, pandas.DataFrame) and not isinstance(x, DataFrame):
        return DataFrame(x, copy=False)
    if isinstance(x, pandas.Series) and not isinstance(x, Series):
        return Series(x, copy=False)
    if type(x) is dict:
        return {k: _wrap(v) for k, v in x.items()}
    if type(x) is list:
        return [_wrap(v) for v in x]
    return x


def _row_ranges(n, parts):
    parts = max(1, min(parts, n))
    step, extra = divmod(n, parts)
    ranges, a = [], 0
    for i in range(parts):
        b = a + step + (1 if i < extra else 0)
        ranges.append((a, b))
        a = b
    return ranges


def _split(df, parts):
    return [df.iloc[a:b] for a, b in _row_ranges(len(df), parts)]


# ---------------------------------------------------------------- group-by

_AGGREGATES = ('count', 'sum', 'mean', 'max', 'min')


def _is_numeric_column(dtype):
    return dtype.kind in 'biuf'


def _part_aggregate(part, keys, how, kwargs):
    g = part.groupby(keys, sort=False)
    if how == 'mean':
        return (g.sum(**kwargs), g.count())
    return getattr(g, how)(**kwargs)


def _combine(partials, how, nlevels, kwargs):
    levels = list(range(nlevels)) if nlevels > 1 else 0
    if how == 'mean':
        sums = pandas.concat([p[0] for p in partials]).groupby(level=levels, sort=True).sum(**kwargs)
        counts = pandas.concat([p[1] for p in partials]).groupby(level=levels, sort=True).sum()
        with numpy.errstate(all='ignore'):
            out = sums / counts[sums.columns]
        return out.astype('float64')
    combine = 'sum' if how == 'count' else how
    extra = {} if how == 'count' else kwargs
    return getattr(pandas.concat(partials).groupby(level=levels, sort=True), combine)(**extra)


class GroupBy:
    """A group-by over column keys of a layer frame. count, sum, mean, max and
    min of a large frame run on dask; everything else is pandas' group-by."""

    def __init__(self, frame, keys, grouped):
        self._frame = frame
        self._keys = keys
        self._grouped = grouped

    def __getattr__(self, name):
        if name in ('_frame', '_keys', '_grouped'):
            raise AttributeError(name)
        if not name.startswith('_'):
            _note_fallback('groupby.' + name)
        return getattr(self._grouped, name)

    def __getitem__(self, key):
        _note_fallback('groupby[]')
        return self._grouped[key]

    def __iter__(self):
        return iter(self._grouped)

    def __len__(self):
        return len(self._grouped)

    def __repr__(self):
        return repr(self._grouped)

    def _parallel(self, how, kwargs):
        df = self._frame
        keys = self._keys if isinstance(self._keys, list) else [self._keys]
        if len(df) < options.parallel_rows:
            return None, 'small frame'
        values = [c for c in df.columns if c not in keys]
        dtypes = df.dtypes
        for k in keys:
            if not (_is_numeric_column(dtypes[k]) or dtypes[k] == object):
                return None, 'key type'
        numeric = all(_is_numeric_column(dtypes[c]) for c in values)
        if set(kwargs) - {'numeric_only'}:
            return None, 'arguments'
        if how == 'count':
            if kwargs:
                return None, 'arguments'
        elif kwargs.get('numeric_only', None) is not False and not numeric:
            # pandas drops (or refuses) columns by its own rules here
            return None, 'non-numeric columns'
        if how == 'mean' and not numeric:
            return None, 'non-numeric columns'
        # Very many groups: the partial results would be as large as the data.
        step = max(1, len(df) // options.group_sample)
        sample = df[keys].iloc[::step]
        if sample.groupby(keys, sort=False).ngroups > options.group_share * len(sample):
            return None, 'many groups'
        parts = _split(df, runtime.partitions())
        partials = runtime.map(_part_aggregate, parts, self._keys, how, kwargs)
        result = _combine(partials, how, len(keys), kwargs)
        if len(result) == 0:
            return None, 'no groups'
        return _wrap(result), ''

    def _aggregate(self, how, kwargs):
        result, why = self._parallel(how, kwargs)
        if result is not None:
            return result
        if why != 'small frame':
            _note_fallback('groupby.' + how, why)
        return getattr(self._grouped, how)(**kwargs)

    def count(self, **kwargs):
        return self._aggregate('count', kwargs)

    def sum(self, **kwargs):
        return self._aggregate('sum', kwargs)

    def mean(self, **kwargs):
        return self._aggregate('mean', kwargs)

    def max(self, **kwargs):
        return self._aggregate('max', kwargs)

    def min(self, **kwargs):
        return self._aggregate('min', kwargs)


def _column_keys(frame, by):
    # by as plain column labels (one or a list), each naming one column.
    labels = by if isinstance(by, list) else [by]
    if not labels:
        return False
    try:
        for label in labels:
            if isinstance(label, (list, tuple, pandas.Series, numpy.ndarray)) or callable(label):
                return False
            if label not in frame.columns or not isinstance(frame.columns.get_loc(label), int):
                return False
        return len(set(labels)) == len(labels)
    except Exception:
        return False


# ---------------------------------------------------------------- describe

def _describe_column(part, kwargs):
    return part.describe(**kwargs)


# ---------------------------------------------------------------- frames

class DataFrame(pandas.DataFrame):
    @property
    def _constructor(self):
        return DataFrame

    @property
    def _constructor_sliced(self):
        return Series

    def groupby(self, by=None, axis=0, level=None, as_index=True, sort=True, group_keys=pandas.api.extensions.no_default,
                squeeze=pandas.api.extensions.no_default, observed=False, dropna=True):
        kwargs = dict(by=by, axis=axis, level=level, as_index=as_index, sort=sort, observed=observed, dropna=dropna)
        if group_keys is not pandas.api.extensions.no_default:
            kwargs['group_keys'] = group_keys
        if squeeze is not pandas.api.extensions.no_default:
            kwargs['squeeze'] = squeeze
        grouped = pandas.DataFrame.groupby(self, **kwargs)
        simple = (axis in (0, 'index') and level is None and as_index is True and sort is True and dropna is True
                  and squeeze is pandas.api.extensions.no_default and _column_keys(self, by))
        if not simple:
            return grouped
        return GroupBy(self, by, grouped)

    def describe(self, percentiles=None, include=None, exclude=None, datetime_is_numeric=False):
        kwargs = dict(percentiles=percentiles, include=include, exclude=exclude,
                      datetime_is_numeric=datetime_is_numeric)
        def plain(frame, **kw):
            # pandas' own frame over the same columns: describe then works on
            # pandas' series, not on this layer's (same values, less work)
            return _wrap(pandas.DataFrame.describe(pandas.DataFrame(frame, copy=False), **kw))
        if len(self) < options.parallel_rows or include is not None or exclude is not None \
                or datetime_is_numeric or self.columns.has_duplicates:
            return plain(self, **kwargs)
        if runtime.client is None and not options.parallel_describe:
            # On one machine the columns described side by side were not
            # reliably faster than pandas (measured).
            _note_fallback('describe', 'one machine')
            return plain(self, **kwargs)
        # The columns pandas describes by default, each described alone: one
        # task per column, put side by side as pandas does.
        data = self.select_dtypes(include=[numpy.number])
        if len(data.columns) == 0:
            data = self
        if not (all(_is_numeric_column(t) for t in data.dtypes) or all(t == object for t in data.dtypes)):
            _note_fallback('describe', 'mixed column types')
            return plain(self, **kwargs)
        if len(data.columns) < 2:
            return plain(self, **kwargs)
        parts = [data.iloc[:, [i]] for i in range(len(data.columns))]
        described = runtime.map(_describe_column, parts, dict(percentiles=percentiles))
        return _wrap(pandas.concat(described, axis=1, sort=False))


    def to_pickle(self, *args, **kwargs):
        # Stored as pandas' own frame: the file opens wherever pandas does.
        return pandas.DataFrame(self, copy=False).to_pickle(*args, **kwargs)


class Series(pandas.Series):
    @property
    def _constructor(self):
        return Series

    @property
    def _constructor_expanddim(self):
        return DataFrame

    def to_pickle(self, *args, **kwargs):
        return pandas.Series(self, copy=False).to_pickle(*args, **kwargs)


def _logged_method(cls_name, name, fn):
    @functools.wraps(fn)
    def method(self, *args, **kwargs):
        if name not in _noted:
            _note_fallback(cls_name + '.' + name)
        return fn(self, *args, **kwargs)
    return method


def _log_fallbacks(cls, base):
    # Every public method the layer does not offer itself is pandas' own,
    # logged once when first used.
    for name in dir(base):
        if name.startswith('_') or name in cls.__dict__:
            continue
        fn = inspect.getattr_static(base, name)
        if isinstance(fn, types.FunctionType):
            setattr(cls, name, _logged_method(cls.__name__, name, fn))


_log_fallbacks(DataFrame, pandas.DataFrame)
_log_fallbacks(Series, pandas.Series)


# ---------------------------------------------------------------- reading separated text

_ASCII_SAFE = ('utf_8', 'utf_8_sig', 'ascii', 'latin_1', 'gbk', 'gb2312', 'gb18030', 'big5', 'cp1252',
               'iso8859_15', 'cp936', 'euc_jp', 'euc_kr', 'shift_jis', 'cp1251')


def _block_bounds(path, size, parts):
    """Byte offsets of the blocks: each starts a line (after a line feed)."""
    bounds = [0]
    with open(path, 'rb') as f:
        for i in range(1, parts):
            pos = max(size * i // parts, bounds[-1])
            f.seek(pos)
            while True:
                window = f.read(1 << 16)
                if not window:
                    pos = size
                    break
                nl = window.find(b'\n')
                if nl >= 0:
                    pos += nl + 1
                    break
                pos += len(window)
            if pos >= size:
                break
            bounds.append(pos)
    bounds.append(size)
    return bounds


def _read_block(piece):
    # The block's frame, and the number of quote characters in it (a block
    # boundary inside a quoted field shows as an odd count before it).
    path, start, end, kwargs = piece
    import io
    with open(path, 'rb') as f:
        f.seek(start)
        data = f.read(end - start)
    return pandas.read_csv(io.BytesIO(data), **kwargs), data.count(b'"')


def _copy_rows(task):
    out, row, a, values = task
    out[row, a:a + len(values)] = values


def _join_blocks(blocks):
    """pandas.concat(blocks, ignore_index=True) for blocks with the same
    columns and numpy dtypes, copied into place in parallel."""
    from pandas.core.internals import BlockManager
    from pandas.core.internals.api import make_block
    first = blocks[0]
    dtypes = list(first.dtypes)
    if any(not isinstance(t, numpy.dtype) for t in dtypes):
        return pandas.concat(blocks, ignore_index=True, copy=False)
    n = sum(len(b) for b in blocks)
    groups = {}
    for j, t in enumerate(dtypes):
        groups.setdefault(t, []).append(j)
    tasks, made = [], []
    for t, columns in groups.items():
        out = numpy.empty((len(columns), n), dtype=t)
        made.append((out, columns))
        for row, j in enumerate(columns):
            a = 0
            for b in blocks:
                tasks.append((out, row, a, b.iloc[:, j].to_numpy()))
                a += len(b)
    if runtime.pool is not None:
        runtime.pool.map(_copy_rows, tasks)
    else:
        for task in tasks:
            _copy_rows(task)
    mgr = BlockManager([make_block(out, placement=columns, ndim=2) for out, columns in made],
                       [first.columns, pandas.RangeIndex(n)])
    return pandas.DataFrame(mgr)


def _parallel_read_csv(path, header, encoding, sep):
    """The frame pandas would read, read in blocks in parallel; None when the
    file is not one this road reads the same way."""
    import codecs
    try:
        codec = codecs.lookup(encoding or 'utf-8').name.replace('-', '_')
    except LookupError:
        return None
    if codec not in _ASCII_SAFE:
        return None
    if not isinstance(path, str) or not os.path.isfile(path):
        return None
    size = os.path.getsize(path)
    if size < options.parallel_bytes:
        return None
    if not (header in (0, 'infer') or header is None):
        return None
    if not isinstance(sep, str) or len(sep) != 1 or sep in '"\n\r':
        return None
    base = dict(sep=sep, encoding=encoding, engine='c', on_bad_lines='error', low_memory=False)
    # The first lines decide the columns, as pandas decides them.
    with open(path, 'rb') as f:
        head = f.read(1 << 20)
    if b'\r' in head and b'\n' not in head:
        return None
    import io
    try:
        first = pandas.read_csv(io.BytesIO(head[:head.rfind(b'\n') + 1]), header=header, nrows=50, **base)
    except (pandas.errors.ParserError, UnicodeDecodeError, ValueError):
        return None
    if not isinstance(first.index, pandas.RangeIndex) or first.columns.has_duplicates and header is not None:
        return None
    names = list(first.columns)
    bounds = _block_bounds(path, size, runtime.nthreads * options.read_blocks_per_thread)
    pieces = []
    later_encoding = 'utf-8' if codec == 'utf_8_sig' else encoding
    for i in range(len(bounds) - 1):
        a, b = bounds[i], bounds[i + 1]
        if a >= b:
            continue
        kw = dict(base)
        if i == 0:
            kw['header'] = header
        else:
            kw.update(header=None, names=names, encoding=later_encoding)
        pieces.append((path, a, b, kw))
    try:
        read = runtime.map(_read_block, pieces)
    except (pandas.errors.ParserError, UnicodeDecodeError, ValueError):
        # pandas reports (or warns about) the line itself
        return None
    # A boundary inside a quoted field (a line break in a text): pandas reads
    # the file whole.
    quotes = 0
    for _, count in read[:-1]:
        quotes += count
        if quotes % 2:
            return None
    blocks = [b for b, _ in read]
    del read
    if [list(b.columns) for b in blocks[1:]] and any(list(b.columns) != list(blocks[0].columns) for b in blocks):
        return None
    # A column whose blocks disagree about its type (numbers here, texts
    # there) is read by pandas as a whole.
    for column in range(len(blocks[0].columns)):
        kinds = {b.dtypes.iloc[column] for b in blocks if len(b)}
        if len(kinds) > 1 and not kinds <= {numpy.dtype('int64'), numpy.dtype('float64')}:
            return None
    if len({tuple(b.dtypes) for b in blocks if len(b)}) > 1:
        return pandas.concat(blocks, ignore_index=True, copy=False)
    return _join_blocks([b for b in blocks if len(b)] or blocks[:1])


def read_csv(filepath_or_buffer, *args, **kwargs):
    """pandas.read_csv; a large file of plain separated text is read in
    parallel blocks of whole lines, with the same result."""
    allowed = {'header', 'encoding', 'on_bad_lines', 'sep', 'engine'}
    if not args and set(kwargs) <= allowed and kwargs.get('engine', 'c') == 'c':
        try:
            frame = _parallel_read_csv(filepath_or_buffer, kwargs.get('header', 'infer'),
                                       kwargs.get('encoding'), kwargs.get('sep', ','))
        except (OSError, LookupError):
            frame = None
        if frame is not None:
            return _wrap(frame)
    elif not args:
        _note_fallback('read_csv', 'arguments')
    return _wrap(pandas.read_csv(filepath_or_buffer, *args, **kwargs))


# ---------------------------------------------------------------- merging

def _merge_part(part, right, kwargs):
    return pandas.merge(part, right, **kwargs)


def merge(left, right, how='inner', on=None, **kwargs):
    """pandas.merge; on a cluster, a left merge of a large frame with a
    smaller one runs partition by partition of the left frame. On one machine
    pandas' own merge was faster (measured), so it is taken there."""
    full = dict(how=how, on=on, **kwargs)
    if isinstance(left, pandas.DataFrame) and len(left) >= options.parallel_rows:
        if how != 'left' or kwargs or on is None or not isinstance(right, pandas.DataFrame):
            why = 'how=' + str(how)
        elif runtime.client is None:
            why = 'one machine'
        elif len(right) * runtime.partitions() > len(left):
            why = 'large right frame'
        else:
            parts = _split(left, runtime.partitions())
            pieces = runtime.map(_merge_part, parts, right, full)
            kept = [p for p in pieces if len(p)] or pieces[:1]
            return _wrap(pandas.concat(kept, ignore_index=True, copy=False))
        _note_fallback('merge', why)
    return _wrap(pandas.merge(left, right, **full))


# ---------------------------------------------------------------- the modules

class ExcelFile(pandas.ExcelFile):
    def parse(self, *args, **kwargs):
        return _wrap(pandas.ExcelFile.parse(self, *args, **kwargs))


_OWN = {
    'DataFrame': DataFrame, 'Series': Series, 'read_csv': read_csv, 'merge': merge, 'ExcelFile': ExcelFile,
    'set_option': pandas.set_option, 'get_option': pandas.get_option, 'option_context': pandas.option_context,
    'options': pandas.options,
}


def _pandas_function(name, fn):
    @functools.wraps(fn)
    def call(*args, **kwargs):
        _note_fallback('pd.' + name)
        return _wrap(fn(*args, **kwargs))
    return call


class _PandasLayer(types.ModuleType):
    def __getattr__(self, name):
        value = getattr(pandas, name)
        if isinstance(value, types.FunctionType) and not name.startswith('_'):
            value = _pandas_function(name, value)
        setattr(self, name, value)
        return value

    def __dir__(self):
        return sorted(set(dir(pandas)) | set(self.__dict__))


class _NumpyLayer(types.ModuleType):
    def __getattr__(self, name):
        value = getattr(numpy, name)
        setattr(self, name, value)
        return value

    def __dir__(self):
        return sorted(set(dir(numpy)) | set(self.__dict__))


def init():
    """Starts the runtime (once; later calls change nothing)."""
    runtime.start()


def configure(address='', threads=0, timeout=None):
    """Where the next init() computes; a runtime started elsewhere is stopped."""
    address = (address or '').strip()
    threads = int(threads or 0)
    if runtime.description and (address != runtime.address or threads != runtime.threads):
        runtime.stop()
    runtime.address = address
    runtime.threads = threads
    if timeout is not None:
        runtime.timeout = timeout


def describe_runtime():
    return runtime.description


def shutdown():
    runtime.stop()


def install():
    """Registers xorbits, xorbits.pandas and xorbits.numpy (once) and answers
    the library module."""
    existing = sys.modules.get('xorbits')
    if existing is not None and getattr(existing, '_zerav_layer', False):
        return existing
    top = types.ModuleType('xorbits', 'The accelerated frame library (a layer on dask).')
    pd_layer = _PandasLayer('xorbits.pandas', 'The pandas-compatible layer.')
    np_layer = _NumpyLayer('xorbits.numpy', 'The numpy-compatible layer.')
    for name, value in _OWN.items():
        setattr(pd_layer, name, value)
    pd_layer.__version__ = pandas.__version__
    np_layer.__version__ = numpy.__version__
    top.__path__ = []
    top._zerav_layer = True
    top.pandas = pd_layer
    top.numpy = np_layer
    top.init = init
    top.configure = configure
    top.describe_runtime = describe_runtime
    top.shutdown = shutdown
    top.options = options
    top.runtime = runtime
    import dask
    top.__version__ = 'dask-' + dask.__version__
    sys.modules['xorbits'] = top
    sys.modules['xorbits.pandas'] = pd_layer
    sys.modules['xorbits.numpy'] = np_layer
    return top
