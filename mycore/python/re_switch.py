# The per-cell work of the pattern operations: `one` is the rule for a single
# cell; `column` gives the same texts for a whole sequence in one pass.
# `column` runs the first cell through `one` (so the keys are read, and a bad
# template or a missing key fails, exactly as for any cell) and then the rest
# with the bound methods and the keys taken once: the map cannot change while
# the pass runs.

def _join(pieces, params):
    if 'separators' in params:
        sep = params['separators']
        return ''.join(pieces) if sep is None else str(sep).join(pieces)
    return str(pieces)

def one(regex_p, mode, params, cell):
    s = str(cell)
    if mode == 0:
        return 'False' if regex_p.match(s) is None else 'True'
    if mode == 1:
        return 'False' if regex_p.search(s) is None else 'True'
    if mode == 2:
        return _join(regex_p.findall(s), params)
    if mode == 3:
        return _join(regex_p.split(s), params)
    if mode == 4:
        r = regex_p.subn(params['regex_replace'], s)
        t = params['replace_type']
        if t == 'sub':
            return r[0]
        if t == 'times':
            return str(r[1])
        return str(r)
    return ''

def _all_texts(values):
    try:
        from pandas.api.types import infer_dtype
    except ImportError:
        return False
    try:
        return infer_dtype(values, skipna=False) == 'string'
    except (TypeError, ValueError):
        return False

def column(regex_p, mode, params, values):
    it = iter(values)
    for first in it:
        break
    else:
        return []
    out = [one(regex_p, mode, params, first)]
    # str() of a text is the text itself: a column of texts only (no missing
    # value) is read as it is, without a call per cell.
    texts = it if _all_texts(values) else map(str, it)
    if mode == 0:
        m = regex_p.match
        out += ['False' if m(s) is None else 'True' for s in texts]
    elif mode == 1:
        m = regex_p.search
        out += ['False' if m(s) is None else 'True' for s in texts]
    elif mode == 2 or mode == 3:
        f = regex_p.findall if mode == 2 else regex_p.split
        if 'separators' in params:
            sep = params['separators']
            join = ('' if sep is None else str(sep)).join
            out += [join(f(s)) for s in texts]
        else:
            out += [str(f(s)) for s in texts]
    elif mode == 4:
        repl = params['regex_replace']
        t = params['replace_type']
        if t == 'sub':
            sub = regex_p.sub
            out += [sub(repl, s) for s in texts]
        elif t == 'times':
            subn = regex_p.subn
            out += [str(subn(repl, s)[1]) for s in texts]
        else:
            subn = regex_p.subn
            out += [str(subn(repl, s)) for s in texts]
    else:
        out += ['' for s in texts]
    return out
