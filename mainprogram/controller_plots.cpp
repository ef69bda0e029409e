// The plot buttons of the out-of-core engine: the first ticked column as a
// histogram, the first two as a heat map, each in a window of its own. The
// status window shows the engine's answer.
#include "mainprogram/controller.h"
#include "mycore/CsvCore.h"

void GuiPandasDataCreator::VaexPlot1d(const Selection& s) {
    const std::string& name = s.frame;
    routeInPlace(name, engineCall(name, [&] { return mycsv->Plot1d(name, PlotRequest{s.columns, true}); }));
}

void GuiPandasDataCreator::VaexPlot2d(const Selection& s) {
    const std::string& name = s.frame;
    routeInPlace(name, engineCall(name, [&] { return mycsv->Plot2d(name, PlotRequest{s.columns, true}); }));
}
