# Readers' helpers for opening files: what needs Python objects of its own
# (an unpickler, a patched clipboard source) rather than a sequence of calls.
import io, pickle

# Unpickling for data stored inside HDF5 files. PyTables keeps object columns
# and some attributes as pickles; an HDF5 file is data, so only what pandas and
# numpy need to rebuild arrays and plain values is loaded, never code.
_SAFE_GLOBALS = {
    ('numpy.core.multiarray', '_reconstruct'), ('numpy.core.multiarray', 'scalar'),
    ('numpy.core.numeric', '_frombuffer'), ('numpy', 'ndarray'), ('numpy', 'dtype'),
    ('copyreg', '_reconstructor'), ('_codecs', 'encode'), ('collections', 'OrderedDict'),
    ('builtins', 'object'), ('builtins', 'set'), ('builtins', 'frozenset'), ('builtins', 'complex'),
    ('builtins', 'slice'), ('builtins', 'range'), ('builtins', 'bytearray'), ('builtins', 'list'),
    ('builtins', 'dict'), ('builtins', 'tuple'), ('builtins', 'str'), ('builtins', 'bytes'),
    ('builtins', 'int'), ('builtins', 'float'), ('builtins', 'bool'),
    ('datetime', 'datetime'), ('datetime', 'date'), ('datetime', 'time'), ('datetime', 'timedelta'),
    ('datetime', 'timezone'), ('decimal', 'Decimal'),
    ('pandas._libs.tslibs.timestamps', '_unpickle_timestamp'),
    ('pandas._libs.tslibs.timedeltas', '_timedelta_unpickle'),
    ('pandas._libs.tslibs.nattype', '__nat_unpickle'),
}

class _DataUnpickler(pickle.Unpickler):
    def find_class(self, module, name):
        if (module, name) in _SAFE_GLOBALS:
            return super().find_class(module, name)
        raise pickle.UnpicklingError(
            f"the file holds a stored Python object ({module}.{name}) that could run code "
            "when loaded; such objects are not loaded from HDF5 files")

class _DataPickle:
    HIGHEST_PROTOCOL = pickle.HIGHEST_PROTOCOL
    DEFAULT_PROTOCOL = pickle.DEFAULT_PROTOCOL
    UnpicklingError = pickle.UnpicklingError
    dumps = staticmethod(pickle.dumps)
    dump = staticmethod(pickle.dump)
    @staticmethod
    def loads(data, **kwargs):
        return _DataUnpickler(io.BytesIO(data), **kwargs).load()

def read_hdf5(pd, path):
    import tables, tables.atom, tables.attributeset
    if not tables.is_hdf5_file(path):
        raise ValueError("it is no HDF5 file")
    saved = (tables.atom.pickle, tables.attributeset.pickle)
    tables.atom.pickle = tables.attributeset.pickle = _DataPickle
    try:
        store = pd.HDFStore(path, mode='r')
        try:
            keys = store.keys()
            if not keys:
                raise ValueError("it holds no data sets")
            return store.select(keys[0])
        finally:
            store.close()
    finally:
        tables.atom.pickle, tables.attributeset.pickle = saved

def read_clipboard_text(pd, text, sep):
    # pandas' own clipboard reader, fed with the text Tk took from the clipboard.
    import pandas.io.clipboard as clipboard
    saved = clipboard.clipboard_get
    clipboard.clipboard_get = lambda: text
    try:
        return pd.read_clipboard(sep=sep)
    finally:
        clipboard.clipboard_get = saved

def sas_format(path):
    # By the extension, as the library does; by the content for other names.
    lower = path.lower()
    if lower.endswith('.xpt'):
        return 'xport'
    if lower.endswith('.sas7bdat'):
        return 'sas7bdat'
    with open(path, 'rb') as f:
        head = f.read(80)
    return 'xport' if head.startswith(b'HEADER RECORD*******LIBRARY HEADER RECORD!!!!!!!') else 'sas7bdat'

def workbook_members(path):
    # (the size all members unpack to, as the zip directory states it; the
    # names of members packed otherwise than stored or deflated), or None for
    # a file that is no zip archive. The zip reader never unpacks a deflated
    # member beyond its stated size (it unpacks in bounded steps, cuts at that
    # size, and the checksum then fails): the stated sizes bound what opening
    # can unpack. Other packings are unpacked a whole block at a time.
    import zipfile
    try:
        book = zipfile.ZipFile(path)
    except (zipfile.BadZipFile, ValueError):
        return None
    with book:
        infos = book.infolist()
        total = sum(i.file_size for i in infos)
        odd = [i.filename for i in infos if i.compress_type not in (zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED)]
    return total, odd
