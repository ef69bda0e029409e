# How pandas prints frames in this program:
# - pandas sizes printed frames to the terminal when it believes it runs in an
#   interactive shell, which it concludes from __main__ having no __file__, as
#   in every embedded interpreter: a wide frame would then be broken into
#   blocks of 80 columns although "display.width" is None. This program is
#   not an interactive shell; pandas is told so (the option
#   "mode.sim_interactive" keeps its meaning).
# - pandas measures every cell's display width under the East Asian options
#   with a per-character look-up, which makes printing a page several times
#   slower than the rest of the formatting. Plain ASCII text is one column per
#   character under any of those options, and other texts repeat (category
#   values, labels): both are answered without the look-up. The widths, and so
#   the printed text, stay exactly what pandas computes.

def prepare():
    try:
        import pandas
        from pandas.io.formats import console as _console
        from pandas.io.formats import format as _fmt
    except Exception:
        return
    if not getattr(_console, "_zerav_not_interactive", False):
        def in_interactive_session():
            return bool(pandas.get_option("mode.sim_interactive"))
        _console.in_interactive_session = in_interactive_session
        _console._zerav_not_interactive = True
    cls = getattr(_fmt, "EastAsianTextAdjustment", None)
    if cls is None or getattr(cls, "_zerav_quick_len", False):
        return
    measure = cls.len
    widths = {}
    def len_(self, text):
        if isinstance(text, str):
            if text.isascii():
                return len(text)
            key = (text, self.ambiguous_width)
            w = widths.get(key)
            if w is None:
                if len(widths) > 100000:
                    widths.clear()
                w = widths[key] = measure(self, text)
            return w
        return measure(self, text)
    cls.len = len_
    cls._zerav_quick_len = True
