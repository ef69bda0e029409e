# The cells of the editable grid: each value in its printed form, a missing
# value as an empty text.
import pandas as pd


def printed(value):
    try:
        if pd.api.types.is_scalar(value) and pd.isna(value):
            return ''
    except (TypeError, ValueError):
        pass
    return str(value)


def cells(part):
    """Row labels, column labels and the rows of cells of a frame slice, as text."""
    if hasattr(part, 'to_pandas_df'):
        part = part.to_pandas_df()
    columns = [[printed(v) for v in part.iloc[:, j].tolist()] for j in range(part.shape[1])]
    rows = [list(r) for r in zip(*columns)] if columns else [[] for _ in range(part.shape[0])]
    return ([str(label) for label in part.index],
            [str(label) for label in part.columns],
            rows)
