// What the window needs of the data view, the column chooser, the file-list
// menu and the engine.
#include "mainprogram/controller.h"
#include "mainprogram/mygui.h"
#include "mymodule/EditPandasTable.h"
#include "mymodule/ListboxAction.h"
#include "mymodule/SlideScrollCanvas.h"
#include "mymodule/SlideScrollText.h"
#include "mycore/CsvCore.h"
#include "myutil/log.h"
#include "myutil/pathname.h"
#include "myutil/tk.h"

void myGUI::makeDataView() {
    // One data window at a time: the old one goes with its Tcl commands.
    open_Text.reset();
    open_Grid.reset();
    if (edit_mode == "EditPandasTable" && core == "P") {
        // an empty frame, 100 rows and 50 columns, a tool bar and a status bar
        // asked for: the grid settles its own display settings
        EditPandasTable::Options o;
        o.rows = 100;
        o.columns = 50;
        o.showtoolbar = true;
        o.showstatusbar = true;
        o.refused = getLanguageWord("Status_Result", "edit_row_value_refused", "数值与列的类型不符，记录未修改：") + " ";
        open_Grid = std::make_unique<EditPandasTable>(framecontentleft_text, std::move(o));
        open_Grid->show();
        return;
    }
    open_Text = std::make_unique<ScrollWithText>(framecontentleft_text);
}

void myGUI::makeColumnChooser() {
    std::vector<std::string> hints{getLanguageWord("Basic_Tools", "columns_select", "选择操作列："),
                                   getLanguageWord("Basic_Tools", "columns_select_all", "全选"),
                                   getLanguageWord("Basic_Tools", "columns_select_none", "不选"),
                                   getLanguageWord("Basic_Tools", "columns_select_anti", "反选")};
    ScrollWithCanvas::Commands commands{getLanguageWord("Basic_Tools", "columns_selected_out", "提取选定列："),
                             select_row_col_width, [this] { FunctionButtonsClick("PandasColumnsSelectedOut"); }};
    canvas_columns = std::make_unique<ScrollWithCanvas>(column_container, hints, commands);
    canvas_columns->set_Columns(ColumnChoices());
}

void myGUI::viewShowData(const FrameWindow& frame) {
    if (open_Grid) {
        // the grid is handed the engine's own frame, not a copy
        open_Grid->model.df = frame;
        open_Grid->redraw();
    } else if (open_Text) {
        open_Text->set_and_show_Data(frame);
    }
}

void myGUI::viewClear() {
    if (open_Grid) {
        open_Grid->model.df = FrameWindow();
        open_Grid->redraw();
    } else if (open_Text) {
        open_Text->set_and_show_Text({""});
    }
}

void myGUI::chooserSetColumns(const ColumnLabels& columns) {
    if (!canvas_columns) return;
    chooserLabels_ = columns;
    // labels are compared as the engine compares them; the chooser sees text
    canvas_columns->set_Columns(frameSource_ ? frameSource_->columnChoices(columns) : ColumnChoices());
}

ColumnLabels myGUI::chooserSelectedColumns() const {
    ColumnLabels out;
    if (!canvas_columns) return out;
    for (long long i : canvas_columns->selectedPositions()) out.push_back(chooserLabels_[static_cast<size_t>(i)]);
    return out;
}

FrameWindow myGUI::engineFrame(const std::string& name) const {
    return frameSource_ ? frameSource_->frameWindow(name) : FrameWindow();
}

ColumnLabels myGUI::engineColumns(const std::string& name) const {
    if (!frameSource_) return ColumnLabels();
    return frameSource_->columnLabels(name);
}

void myGUI::popupFileListMenu(const std::string& name, int x_root, int y_root) {
    // A new menu for the selected frame; the previous one goes.
    fileListMenu_.reset();
    fileListMenu_ = std::make_unique<ListboxMenu>(
        *this, listboxfilenames,
        // the full last part of the name: a long one shows shortened in the list
        ListboxMenu::Params{[this](const std::string& n, const std::string& to) { ModifyFileNameProcess(n, to); }, name,
                            pathname::baseName(name, pathname::Separators::WindowsPath)},
        std::vector<tk::Arg>{"-tearoff", 0});
    fileListMenu_->post(x_root, y_root);
}
