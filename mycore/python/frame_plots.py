# Plots of out-of-core frames: the library bins the values (vaex._bin_counts,
# computed by DuckDB where the rows lie) and matplotlib draws the counts.
#
# matplotlib draws with its Agg back end (the engine's work runs off the
# window's thread, where no Tk window may be made); with show true the picture
# opens in a Tk window of the program (vaex._show_plot), which the window's own
# event loop serves. The call does not wait for that window to close.

_BINS = 64


def _pyplot():
    import matplotlib
    # drawn off screen; the program's own window shows the picture
    if matplotlib.get_backend().lower() != 'agg':
        matplotlib.use('Agg')
    import matplotlib.pyplot as plt
    # Chinese column names need a font that has them
    sans = matplotlib.rcParams['font.sans-serif']
    for font in ('WenQuanYi Zen Hei', 'Noto Sans CJK SC'):
        if font not in sans:
            sans.insert(0, font)
    matplotlib.rcParams['axes.unicode_minus'] = False
    return plt


def _finish(plt, fig, show, title):
    if show:
        import base64
        import io
        import vaex
        buf = io.BytesIO()
        fig.savefig(buf, format='png', dpi=100)
        vaex._show_plot(base64.b64encode(buf.getvalue()).decode('ascii'), title)
    plt.close(fig)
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
        plt = _pyplot()
        fig, ax = plt.subplots()
        width = (hi - lo) / len(counts)
        edges = [lo + i * width for i in range(len(counts))]
        ax.bar(edges, counts, width=width, align='edge')
        ax.set_xlabel(b['labels'][0])
        ax.set_ylabel('count')
        return _finish(plt, fig, show, 'histogram: ' + b['labels'][0])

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
        plt = _pyplot()
        fig, ax = plt.subplots()
        shown = ax.imshow(image, origin='lower', aspect='auto', extent=(xlo, xhi, ylo, yhi), cmap='viridis')
        fig.colorbar(shown, ax=ax, label='count')
        ax.set_xlabel(b['labels'][0])
        ax.set_ylabel(b['labels'][1])
        return _finish(plt, fig, show, 'heatmap: ' + b['labels'][0] + ' / ' + b['labels'][1])
