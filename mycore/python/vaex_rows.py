# Rows that the out-of-core engine adds to its frames.
import pandas as pd


def one_row(model, row):
    """A one-row pandas frame of the map `row`, each column of `model` (a
    frame with no rows) keeping that column's type where the value allows it
    (a missing value in a column of whole numbers makes it a float column)."""
    out = pd.DataFrame([row])
    for col in out.columns:
        if col not in model.columns:
            continue
        want = model[col].dtype
        if out[col].dtype == want:
            continue
        try:
            out[col] = out[col].astype(want)
        except (TypeError, ValueError):
            if out[col].isna().all() and want.kind in 'iu':
                out[col] = out[col].astype('float64')
    return out
