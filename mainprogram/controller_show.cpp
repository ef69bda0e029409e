// Display, selection and column-order commands.
#include "mainprogram/controller.h"
#include "mainprogram/mygui.h"
#include "mycore/CsvCore.h"
#include "mymodule/SlideScrollText.h"
#include "mymodule/mergepopwindow.h"
#include "myutil/log.h"

namespace {

py::dict map1(const char* key, const py::object& value) {
    py::dict d;
    d[key] = value;
    return d;
}

// The page form: three whole numbers, with their notes in both languages.
ordered_json pageForm() {
    auto pageParam = [](int value, const char* zh, const char* en) {
        ordered_json s = ordered_json::object();
        s["value"] = value;
        s["value_type"] = "int";
        s["value_note"] = ordered_json{{"中文", zh}, {"English", en}};
        return s;
    };
    ordered_json p = ordered_json::object();
    p["begin_row"] = pageParam(0, "开始行号", "Row NO. for Begin");
    p["show_rows"] = pageParam(20, "显示多少行", "Row Numbers for Show");
    p["show_columns"] = pageParam(1000, "显示多少列", "Column Numbers for Show");
    return p;
}

}  // namespace

void GuiPandasDataCreator::PandasBasic(const std::string& name, const std::string&, const py::list&) {
    routeInPlace(name, engineCall(name, [&] { return mycsv->BasicInfo(name, py::dict()); }));
}

void GuiPandasDataCreator::PandasRapidDescribe(const std::string& name, const std::string&, const py::list& columns) {
    routeNewFrame(name, engineCall(name, [&] { return mycsv->RapidDescribe(name, map1("v", columns)); }));
}

void GuiPandasDataCreator::PandasRowsSelectedOut(const std::string& name, const std::string& rows, const py::list&) {
    routeNewFrame(name, engineCall(name, [&] { return mycsv->PandasRowsSelectedOut(name, map1("rows", py::str(rows))); }));
}

void GuiPandasDataCreator::PandasColumnsSelectedOut(const std::string& name, const std::string&,
                                                    const py::list& columns) {
    routeNewFrame(name,
                  engineCall(name, [&] { return mycsv->PandasColumnsSelectedOut(name, map1("columns", columns)); }));
}

void GuiPandasDataCreator::PandasDefaultShow(const std::string& name, const std::string&, const py::list&) {
    OperationResult r = engineCall(name, [&] { return mycsv->PandasDefaultShow(name, py::dict()); });
    // the edit display mode has no text view to switch
    if (mygui->open_Text) mygui->open_Text->set_show_type("Text");
    routeInPlace(name, r);
}

void GuiPandasDataCreator::PandasAllShow(const std::string& name, const std::string&, const py::list&) {
    OperationResult r = engineCall(name, [&] { return mycsv->PandasAllShow(name, py::dict()); });
    if (mygui->open_Text) mygui->open_Text->set_show_type("Table");
    routeInPlace(name, r);
}

void GuiPandasDataCreator::PandasPageShow(const std::string& name, const std::string&, const py::list&) {
    const ordered_json titles = {{"中文", "分页显示"}, {"English", "PageDisplay"}};
    auto form = basePopWindow::create<toolsParamsSetting>(
        *this, getLanguageWord("Pop_Hints", "rows_show_hint", "获取分页显示的开始行号和显示行数"), pageForm(), titles,
        "dict");
    form->wait();
    zlog::info("ToolsCommand参数组装为字符串：" + pyhost::str(form->info));
    if (!form->answered()) return;

    // A field left empty keeps the engine's current value for it.
    const py::dict values = form->info;
    py::dict params;
    for (const char* key : {"begin_row", "show_rows", "show_columns"})
        if (values.contains(key)) params[key] = values[key];
    params["go"] = 0;
    routeInPlace(name, engineCall(name, [&] { return mycsv->PandasPageShow(name, params); }));
}

void GuiPandasDataCreator::PandasPageShowPre(const std::string& name, const std::string&, const py::list&) {
    routeInPlace(name, engineCall(name, [&] { return mycsv->PandasPageShow(name, map1("go", py::int_(-1))); }));
}

void GuiPandasDataCreator::PandasPageShowAfter(const std::string& name, const std::string&, const py::list&) {
    routeInPlace(name, engineCall(name, [&] { return mycsv->PandasPageShow(name, map1("go", py::int_(1))); }));
}

void GuiPandasDataCreator::SortbyValue(const std::string& name, const std::string&, const py::list& columns) {
    if (py::len(columns) == 0) {
        refuse(name, getLanguageWord("Status", "sort_hint", "请选择需要排序的列名（可以多个）！"));
        return;
    }
    auto question = basePopWindow::create<asknoyes>(
        getLanguageWord("Pop_Hints", "sort_type", "选择排序方式"),
        getLanguageWord("Pop_Hints", "sort_hint", "请选择排序方式：\n 1、从大到小选降序；\n 2、从小到大选升序。"),
        getLanguageWord("Pop_Hints", "sort_button1", "降序"), getLanguageWord("Pop_Hints", "sort_button2", "升序"));
    question->wait();
    // closed without an answer: nothing is sorted
    if (!question->answered()) return;
    py::dict params;
    params["v"] = columns;
    params["ascending"] = question->info;
    routeInPlace(name, engineCall(name, [&] { return mycsv->SortbyValue(name, params); }));
}

void GuiPandasDataCreator::SwapTwoColumns(const std::string& name, const std::string&, const py::list& columns) {
    if (py::len(columns) != 2) {
        refuse(name, getLanguageWord("Status", "swap_hint", "请选择需要交换顺序的两个列名！"));
        return;
    }
    routeInPlace(name, engineCall(name, [&] { return mycsv->SwapTwoColumns(name, map1("v", columns)); }));
}

void GuiPandasDataCreator::DelColumns(const std::string& name, const std::string&, const py::list& columns) {
    if (py::len(columns) == 0) {
        refuse(name, getLanguageWord("Status", "del_hint", "请选择需要删除的列名（可以多个）！"));
        return;
    }
    routeInPlace(name, engineCall(name, [&] { return mycsv->DelColumns(name, map1("v", columns)); }));
}
