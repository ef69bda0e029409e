# SPSS data files (.sav, .zsav, .por) through GNU PSPP: pspp-convert writes the
# cases as comma-separated text and pspp lists the file's dictionary (the
# variables' formats and value labels); the frame is built from both. Both
# programs run as child processes with an argument list (never through a
# shell) and a time limit; the user's file is reached through a link of a
# fixed name in a private temporary folder, so no part of its path enters
# the syntax that pspp reads.
import csv, io, os, re, shutil, subprocess, tempfile

import numpy as np
import pandas as pd

TIME_LIMIT = 600  # seconds for each program

# Print formats whose values are points in time (pspp-convert writes them
# as mm/dd/yyyy, with the time of day after a blank where there is one).
DATE_FORMATS = ("DATETIME", "YMDHMS", "DATE", "ADATE", "EDATE", "JDATE", "SDATE", "QYR", "MOYR", "WKYR")
FOOTNOTE = re.compile(r"\[[a-z]+\]$")

DICTIONARY_SYNTAX = "GET FILE='input'.\nDISPLAY DICTIONARY.\n"


def _run(args, what, folder, path):
    try:
        done = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=TIME_LIMIT, shell=False, cwd=folder)
    except FileNotFoundError:
        raise RuntimeError("reading SPSS files needs GNU PSPP (" + args[0] + "), which is not installed") from None
    except subprocess.TimeoutExpired:
        raise RuntimeError(what + " did not finish within " + str(TIME_LIMIT) + " seconds") from None
    message = (done.stderr or b"").decode("utf-8", "replace").strip()
    if done.returncode != 0:
        message = message.replace(os.path.join(folder, "input"), path).replace("`input'", path)
        raise ValueError("PSPP cannot read the file: " + (message or "exit status " + str(done.returncode)))
    return done, message


def _tables(text):
    # The CSV tables of pspp's output by title: {"Variables": [rows], ...}.
    tables, current = {}, None
    for block in re.split(r"\n\s*\n", text):
        lines = block.strip("\n").split("\n")
        if not lines or not lines[0].startswith("Table: "):
            continue
        current = lines[0][len("Table: "):].strip()
        tables[current] = list(csv.reader(io.StringIO("\n".join(lines[1:]))))
    return tables


def _dictionary(folder, path):
    syntax = os.path.join(folder, "dictionary.sps")
    with open(syntax, "w", encoding="utf-8") as f:
        f.write(DICTIONARY_SYNTAX)
    out = os.path.join(folder, "dictionary.csv")
    _run(["pspp", "-O", "format=csv", "-o", out, syntax], "pspp", folder, path)
    text = open(out, encoding="utf-8", errors="replace").read() if os.path.exists(out) else ""
    tables = _tables(text)
    if "Variables" not in tables:
        errors = [line for line in text.splitlines() if "error" in line.lower()]
        raise ValueError("PSPP cannot read the file: " + ("; ".join(errors) or "no variables found"))
    rows = tables["Variables"]
    head = rows[0]
    name_at, format_at = head.index("Name"), head.index("Print Format")
    formats = {r[name_at]: r[format_at] for r in rows[1:] if len(r) > format_at}
    labels, variable = {}, None
    for r in tables.get("Value Labels", [])[1:]:
        if len(r) < 3:
            continue
        if r[0]:
            variable = r[0]
        if variable is not None:
            labels.setdefault(variable, []).append((FOOTNOTE.sub("", r[1]), r[2]))
    return formats, labels


def _kind(fmt):
    letters = re.match(r"[A-Z]+", fmt or "")
    word = letters.group(0) if letters else ""
    if word in ("A", "AHEX"):
        return "text"
    if word in DATE_FORMATS:
        return "date"
    return "number"


def _column(raw, kind, value_labels):
    if kind == "text":
        values = raw.astype(object)
        if value_labels:
            mapping = dict(value_labels)
            values = values.map(lambda v: mapping.get(v, v))
            return values.astype("category")
        return values
    blank = raw.str.strip() == ""
    if kind == "date":
        text = raw.where(~blank, None)
        out = pd.to_datetime(text, format="%m/%d/%Y %H:%M:%S", errors="coerce")
        dates_only = pd.to_datetime(text, format="%m/%d/%Y", errors="coerce")
        return out.fillna(dates_only)
    numbers = pd.to_numeric(raw.where(~blank, np.nan), errors="coerce").astype("float64")
    if value_labels:
        mapping = {}
        for value, label in value_labels:
            try:
                mapping[float(value)] = label
            except ValueError:
                pass
        values = numbers.astype(object).map(lambda v: mapping.get(v, v))
        return values.astype("category")
    return numbers


def read_spss(path):
    if not os.path.isfile(path):
        raise FileNotFoundError(2, "No such file", path)
    folder = tempfile.mkdtemp(prefix="zerav-spss-")
    try:
        link = os.path.join(folder, "input")
        os.symlink(os.path.abspath(path), link)
        data = os.path.join(folder, "cases.csv")
        # The cases first: pspp-convert says plainly what is wrong with a file.
        _run(["pspp-convert", "--recode", "-O", "csv", link, data], "pspp-convert", folder, path)
        formats, labels = _dictionary(folder, path)
        raw = pd.read_csv(data, dtype=str, keep_default_na=False, encoding="utf-8")
        frame = pd.DataFrame(index=raw.index)
        for name in raw.columns:
            frame[name] = _column(raw[name], _kind(formats.get(name)), labels.get(name))
        return frame
    finally:
        shutil.rmtree(folder, ignore_errors=True)
