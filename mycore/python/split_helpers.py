# Splitting helpers: whether the streaming splitter can take a source, and the
# library's chunked reader for the sources it cannot.
import codecs, sys, warnings

# Encodings in which every ASCII byte stands for itself.
_ASCII_SAFE = ("utf-8", "utf-8-sig", "ascii", "iso8859-1")
# Multi-byte encodings whose continuation bytes are 0x30 or above: separators
# below "0" (and ":" to "?") never occur inside a character.
_CJK = ("gbk", "gb2312", "gb18030", "big5", "big5hkscs", "cp950", "shift_jis", "cp932", "euc_jp", "euc_kr",
        "cp949")

def fast_plan(sep, header, on_bad_lines, encoding, chunksize):
    # How the streaming splitter can do the work, or None to leave it to the
    # library's reader.
    if not isinstance(sep, str) or len(sep) != 1 or ord(sep) > 127 or sep in '"\r\n':
        return None
    if header is not None and not (type(header) is int and header == 0):
        return None
    if on_bad_lines not in ("error", "warn", "skip"):
        return None
    if type(chunksize) is not int or chunksize < 1:
        return None
    if not isinstance(encoding, str):
        return None
    name = codecs.lookup(encoding).name
    b = ord(sep)
    if name in _ASCII_SAFE or name.startswith("iso8859-") or name.startswith("cp125"):
        pass
    elif name in _CJK:
        if not (b < 0x30 or 0x3A <= b < 0x40):
            return None
    else:
        return None
    return {
        "codec": name,
        "strip_bom": name in ("utf-8", "utf-8-sig"),
        "bom": b"\xef\xbb\xbf" if name == "utf-8-sig" else b"",
    }

def read_piece(pd, path, encoding, numbered):
    # A piece read back the way the source is read: through a text stream.
    # A piece of a source without header starts with the line 0,1,...,n-1,
    # which gives the width even when its first row is short.
    with open(path, "r", encoding=encoding) as f:
        frame = pd.read_csv(f)
    if numbered:
        frame.columns = range(len(frame.columns))
    return frame

class _Counting:
    # Passes text on to the stream it wraps and counts the bad-line reports.
    def __init__(self, inner):
        self.inner = inner
        self.count = 0
    def write(self, text):
        self.count += text.count("Skipping line")
        return self.inner.write(text)
    def flush(self):
        return self.inner.flush()
    def __getattr__(self, name):
        return getattr(self.inner, name)

def split_with_library(pd, filename, sep, header, on_bad_lines, encoding, chunksize, piece_file):
    count = 0
    first = None
    with open(filename, "r", encoding=encoding) as f:
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            reader = pd.read_csv(f, sep=sep, header=header, on_bad_lines=on_bad_lines, chunksize=chunksize)
        if caught:
            print("XXXXXXXXXXXXXX", caught[0].message)
        counting = _Counting(sys.stderr)
        sys.stderr = counting
        try:
            with reader:
                for chunk in reader:
                    count += 1
                    # Row labels that the reader took from the data (a header
                    # line shorter than the rows) are data: they are written
                    # back the way they stood, without a header field.
                    own_labels = not isinstance(chunk.index, pd.RangeIndex)
                    chunk.to_csv(piece_file(count), encoding=encoding, header=True, index=own_labels,
                                 index_label=False)
                    if count == 1:
                        first = chunk
        finally:
            sys.stderr = counting.inner
    return count, first, counting.count
