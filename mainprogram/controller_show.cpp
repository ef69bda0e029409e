// Display, selection and column-order commands.
#include "mainprogram/controller.h"
#include "mainprogram/mygui.h"
#include "mycore/CsvCore.h"
#include "mymodule/SlideScrollText.h"
#include "mymodule/mergepopwindow.h"
#include "myutil/log.h"

namespace {

// A request that sets the step alone: -1 for the page before, 1 for the page after. The row and
// column fields stay as PagingRequest constructs them.
PagingRequest go(int step) {
    PagingRequest r;
    r.go = step;
    return r;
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
    // ordered_json keeps insertion order, so the fields stay in the order added here; plain json
    // would sort them by key and put show_columns before show_rows.
    ordered_json p = ordered_json::object();
    // The keys must match those PandasPageShow looks up in the answer; a value under another
    // spelling would be ignored there.
    p["begin_row"] = pageParam(0, "开始行号", "Row NO. for Begin");
    p["show_rows"] = pageParam(20, "显示多少行", "Row Numbers for Show");
    p["show_columns"] = pageParam(1000, "显示多少列", "Column Numbers for Show");
    return p;
}

}  // namespace

void GuiPandasDataCreator::PandasBasic(const Selection& s) {
    const std::string& name = s.frame;
    routeInPlace(name, engineCall(name, [&] { return mycsv->BasicInfo(name); }));
}

void GuiPandasDataCreator::PandasRapidDescribe(const Selection& s) {
    const std::string& name = s.frame;
    const ColumnLabels& columns = s.columns;
    routeNewFrame(name, engineCall(name, [&] { return mycsv->RapidDescribe(name, ColumnsOfRequest{columns}); }));
}

void GuiPandasDataCreator::PandasRowsSelectedOut(const Selection& s) {
    const std::string& name = s.frame;
    // The row choice travels as text and is not parsed or checked here, an empty one included.
    const std::string& rows = s.rows;
    routeNewFrame(name, engineCall(name, [&] { return mycsv->PandasRowsSelectedOut(name, RowsRequest{rows}); }));
}

void GuiPandasDataCreator::PandasColumnsSelectedOut(const Selection& s) {
    const std::string& name = s.frame;
    const ColumnLabels& columns = s.columns;
    routeNewFrame(name,
                  engineCall(name, [&] { return mycsv->PandasColumnsSelectedOut(name, ColumnsRequest{columns}); }));
}

void GuiPandasDataCreator::PandasDefaultShow(const Selection& s) {
    const std::string& name = s.frame;
    // The engine answers first, then the text view is switched, and the result is routed last, so
    // it arrives with the view already in its new mode. The switch happens whatever kind of result
    // came back.
    OperationResult r = engineCall(name, [&] { return mycsv->PandasDefaultShow(name); });
    // the edit display mode has no text view to switch
    if (mygui->open_Text) mygui->open_Text->set_show_type("Text");
    routeInPlace(name, r);
}

void GuiPandasDataCreator::PandasAllShow(const Selection& s) {
    const std::string& name = s.frame;
    OperationResult r = engineCall(name, [&] { return mycsv->PandasAllShow(name); });
    if (mygui->open_Text) mygui->open_Text->set_show_type("Table");
    routeInPlace(name, r);
}

void GuiPandasDataCreator::PandasPageShow(const Selection& s) {
    const std::string& name = s.frame;
    // Two-element lists that begin with a string make ordered_json build an object here, not an
    // array of arrays.
    const ordered_json titles = {{"中文", "分页显示"}, {"English", "PageDisplay"}};
    // The closing dict argument goes with reading result->dict below; runToolsCommand leaves it
    // out and reads result->string.
    auto form = basePopWindow::create<toolsParamsSetting>(
        *this, getLanguageWord("Pop_Hints", "rows_show_hint", "获取分页显示的开始行号和显示行数"), pageForm(), titles,
        "dict");
    form->wait();
    zlog::info("ToolsCommand参数组装为字符串：" + form->printedAnswer());
    if (!form->result) return;

    // A field left empty keeps the engine's current value for it.
    const ParamMap values = form->result->dict.value_or(ParamMap());
    PagingRequest params;
    // Pairs a form key with the address of the field it fills. The three fields must share one
    // type, as the braced list has a single element type. If the answer holds just begin_row = 40,
    // that field becomes 40 and the other two are left alone.
    for (auto [key, field] : {std::pair{"begin_row", &params.begin_row}, std::pair{"show_rows", &params.show_rows},
                              std::pair{"show_columns", &params.show_columns}})
        if (const ParamValue* v = values.find(key)) *field = *v;
    routeInPlace(name, engineCall(name, [&] { return mycsv->PandasPageShow(name, params); }));
}

void GuiPandasDataCreator::PandasPageShowPre(const Selection& s) {
    const std::string& name = s.frame;
    // Paging by step needs no form: the engine method is the one PandasPageShow uses, given a step
    // in place of row numbers.
    routeInPlace(name, engineCall(name, [&] { return mycsv->PandasPageShow(name, go(-1)); }));
}

void GuiPandasDataCreator::PandasPageShowAfter(const Selection& s) {
    const std::string& name = s.frame;
    routeInPlace(name, engineCall(name, [&] { return mycsv->PandasPageShow(name, go(1)); }));
}

void GuiPandasDataCreator::SortbyValue(const Selection& s) {
    const std::string& name = s.frame;
    const ColumnLabels& columns = s.columns;
    if (columns.empty()) {
        refuse(name, getLanguageWord("Status", "sort_hint", "请选择需要排序的列名（可以多个）！"));
        return;
    }
    // The answer is used as ascending, so the first button, descending, has to yield false and the
    // second true.
    auto question = basePopWindow::create<asknoyes>(
        getLanguageWord("Pop_Hints", "sort_type", "选择排序方式"),
        getLanguageWord("Pop_Hints", "sort_hint", "请选择排序方式：\n 1、从大到小选降序；\n 2、从小到大选升序。"),
        getLanguageWord("Pop_Hints", "sort_button1", "降序"), getLanguageWord("Pop_Hints", "sort_button2", "升序"));
    question->wait();
    // closed without an answer: nothing is sorted
    const std::optional<bool> ascending = question->choice();
    if (!ascending) return;
    SortRequest params{columns, *ascending};
    routeInPlace(name, engineCall(name, [&] { return mycsv->SortbyValue(name, params); }));
}

void GuiPandasDataCreator::SwapTwoColumns(const Selection& s) {
    const std::string& name = s.frame;
    const ColumnLabels& columns = s.columns;
    // Exactly two: one column or three are refused, where SuperMapping would take the first two of
    // three.
    if (columns.size() != 2) {
        refuse(name, getLanguageWord("Status", "swap_hint", "请选择需要交换顺序的两个列名！"));
        return;
    }
    routeInPlace(name, engineCall(name, [&] { return mycsv->SwapTwoColumns(name, ColumnsOfRequest{columns}); }));
}

void GuiPandasDataCreator::DelColumns(const Selection& s) {
    const std::string& name = s.frame;
    const ColumnLabels& columns = s.columns;
    if (columns.empty()) {
        refuse(name, getLanguageWord("Status", "del_hint", "请选择需要删除的列名（可以多个）！"));
        return;
    }
    routeInPlace(name, engineCall(name, [&] { return mycsv->DelColumns(name, ColumnsOfRequest{columns}); }));
}
