# Placeholder replacement by the interpreter's tokenizer, so that only whole
# names are replaced. Under Python 3.11 an f-string is one STRING token: the
# expressions in its replacement fields are handled one by one.
import io, tokenize

def _field_end(body, i):
    # body[i] opens a replacement field: (end of its expression, its closing brace)
    depth = 0
    quote = None
    j = i + 1
    expr_end = None
    while j < len(body):
        c = body[j]
        if quote:
            if body.startswith(quote, j):
                j += len(quote)
                quote = None
            else:
                j += 1
            continue
        if c in '\'"':
            quote = body[j:j + 3] if body[j:j + 3] in ("'''", '"""') else c
            j += len(quote)
            continue
        if c in '([{':
            depth += 1
        elif c in ')]':
            depth -= 1
        elif c == '}':
            if depth == 0:
                return (expr_end if expr_end is not None else j), j
            depth -= 1
        elif depth == 0 and expr_end is None:
            if (c == '!' and not body.startswith('!=', j)) or c == ':':
                expr_end = j
        j += 1
    return None, None

def _fstring_body(body, key, ref):
    out = []
    i = 0
    while i < len(body):
        if body.startswith('{{', i) or body.startswith('}}', i):
            out.append(body[i:i + 2])
            i += 2
        elif body[i] == '{':
            expr_end, end = _field_end(body, i)
            if end is None:
                out.append(body[i:])
                break
            out.append('{')
            out.append(replace_names(body[i + 1:expr_end], key, ref))
            out.append(_fstring_body(body[expr_end:end], key, ref))
            out.append('}')
            i = end + 1
        else:
            out.append(body[i])
            i += 1
    return ''.join(out)

def _fstring(token, key, ref):
    n = 0
    while token[n] not in '\'"':
        n += 1
    if 'f' not in token[:n].lower():
        return token
    q = 3 if token[n:n + 3] in ("'''", '"""') else 1
    body = token[n + q:len(token) - q]
    return token[:n + q] + _fstring_body(body, key, ref) + token[len(token) - q:]

_SKIP = (tokenize.NL, tokenize.COMMENT, tokenize.INDENT, tokenize.DEDENT)

def replace_names(text, key, ref):
    tokens = []
    try:
        for tok in tokenize.generate_tokens(io.StringIO(text).readline):
            tokens.append(tok)
    except (tokenize.TokenError, SyntaxError):
        pass  # text that does not tokenize to its end will not compile either
    starts = [0]
    for line in io.StringIO(text).readlines():
        starts.append(starts[-1] + len(line))
    def offset(pos):
        return starts[pos[0] - 1] + pos[1]
    significant = [t for t in tokens if t.type not in _SKIP]
    edits = []
    brackets = []
    for k, tok in enumerate(significant):
        if tok.type == tokenize.OP:
            if tok.string in '([{':
                brackets.append(tok.string)
            elif tok.string in ')]}' and brackets:
                brackets.pop()
        elif tok.type == tokenize.NAME and tok.string == key:
            before = significant[k - 1] if k else None
            after = significant[k + 1] if k + 1 < len(significant) else None
            if before is not None and before.type == tokenize.OP and before.string == '.':
                continue  # an attribute of that name
            if (brackets and brackets[-1] == '(' and after is not None
                    and after.type == tokenize.OP and after.string == '='):
                continue  # a keyword argument of that name
            edits.append((offset(tok.start), offset(tok.end), ref))
        elif tok.type == tokenize.STRING:
            new = _fstring(tok.string, key, ref)
            if new != tok.string:
                edits.append((offset(tok.start), offset(tok.end), new))
    for a, b, new in reversed(edits):
        text = text[:a] + new + text[b:]
    return text

def replace_placeholder(text, key, ref):
    if not key:
        return text
    if not key.isidentifier():
        return text.replace(key, ref)
    return replace_names(text, key, ref)
