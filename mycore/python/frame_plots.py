# Plots of out-of-core frames: the library bins the values (vaex._bin_counts,
# computed by DuckDB where the rows lie) and matplotlib draws the counts.
#
# With show true the drawing opens in a window of matplotlib's Tk back end
# when a display is there; the window does not hold up the caller (it is
# served by the program's own event loop, which runs in the same thread).
import os

_BINS = 64


def _pyplot(show):
    import matplotlib
    if show and os.environ.get('DISPLAY'):
        try:
            matplotlib.use('TkAgg')
        except Exception:
            matplotlib.use('Agg')
    elif matplotlib.get_backend().lower() != 'tkagg':
        matplotlib.use('Agg')
    import matplotlib.pyplot as plt
    return plt


def _finish(plt, fig, show):
    if show:
        plt.show(block=False)
        fig.canvas.draw_idle()
    return fig


class Viz:
    """The plots of one frame (frame.viz)."""

    def __init__(self, df):
        self.df = df

    def histogram(self, x, show=False, shape=_BINS, **kwargs):
        """A histogram of the column x in `shape` bins; answers the figure."""
        if isinstance(x, str):
            x = self.df[x]
        import vaex
        b = vaex._bin_counts([x], int(shape))
        (lo, hi), = b['limits']
        counts = b['counts']
        plt = _pyplot(show)
        fig, ax = plt.subplots()
        width = (hi - lo) / len(counts)
        edges = [lo + i * width for i in range(len(counts))]
        ax.bar(edges, counts, width=width, align='edge')
        ax.set_xlabel(b['labels'][0])
        ax.set_ylabel('count')
        return _finish(plt, fig, show)

    def heatmap(self, x, y, show=False, shape=_BINS, **kwargs):
        """The counts of (x, y) in shape x shape cells; answers the figure."""
        if isinstance(x, str):
            x = self.df[x]
        if isinstance(y, str):
            y = self.df[y]
        import vaex
        b = vaex._bin_counts([x, y], int(shape))
        (xlo, xhi), (ylo, yhi) = b['limits']
        counts = b['counts']
        # rows of the image are y, columns x
        image = [[counts[i][j] for i in range(len(counts))] for j in range(len(counts))]
        plt = _pyplot(show)
        fig, ax = plt.subplots()
        shown = ax.imshow(image, origin='lower', aspect='auto', extent=(xlo, xhi, ylo, yhi), cmap='viridis')
        fig.colorbar(shown, ax=ax, label='count')
        ax.set_xlabel(b['labels'][0])
        ax.set_ylabel(b['labels'][1])
        return _finish(plt, fig, show)
