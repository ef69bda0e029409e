// The option dialogs of group-by and duplicates, and the pivot-table dialog,
// driven through their widgets: what each hands back for each choice, in both
// languages, for typed and duplicate texts, and when closed without OK.
#include <gtest/gtest.h>

#include "dialogs/dialog_helpers.h"
#include "mymodule/popchoice.h"
#include "mymodule/poppivot.h"

using namespace dlgtest;

// A namespace of its own: the test program is compiled as one unit.
namespace option_dialogs_test {

// The dialog helpers' tk and list-box helpers, not the main-window fixture's.
using dlgtest::clickLine;
using dlgtest::tcl;

namespace {

// An owner whose texts can be replaced key by key (a language table that
// lists two choices under the same text).
class RetextedOwner : public StandInOwner {
public:
    using StandInOwner::StandInOwner;
    std::string getLanguageWord(const std::string& sec, const std::string& key,
                                const std::string& def = "") const override {
        auto it = texts.find(key);
        return it != texts.end() ? it->second : StandInOwner::getLanguageWord(sec, key, def);
    }
    std::map<std::string, std::string> texts;
};

// The printed value a dialog hands back: "None" when it has none.
template <class D>
std::string answerOf(const D& d) {
    if (!d.result) return "None";
    if constexpr (std::is_same_v<std::decay_t<decltype(*d.result)>, KeepRule>)
        return printed(keepValue(*d.result));
    else
        return printed(ParamValue(*d.result));
}

// Opens D, checks the listed texts, then either types `typed` (or picks the
// listed line `pick`) and presses OK, or closes as `how` says.
struct Answer {
    int pick = -1;             // a listed line to choose; -1 leaves the first
    const char* typed = nullptr;  // a text typed over the field instead
    const char* how = "ok";    // "ok", "cancel" or "close"
};

template <class D>
std::string ask(PopOwner& owner, const Answer& r, std::vector<std::string>* listed = nullptr,
                std::string* title = nullptr) {
    auto d = basePopWindow::create<D>(owner);
    drive(*d, [&] {
        if (listed) *listed = d->choiceTexts();
        if (title) *title = tcl().call({"wm", "title", d->window()});
        if (r.pick >= 0) tcl().call({d->keep, "current", r.pick});
        if (r.typed) tcl().call({d->keep, "set", r.typed});
        const std::string how = r.how;
        if (how == "close")
            closeByWindowManager(d->window());
        else
            tcl().call({how == "ok" ? d->yes_button : d->no_button, "invoke"});
    });
    return answerOf(*d);
}

}  // namespace

TEST(OptionDialogs, EachChoiceGivesItsValueInBothLanguages) {
    ASSERT_TRUE(testutil::ensureTk());
    struct Case {
        const char* dialog;
        Answer answer;
        const char* value;
    } cases[] = {
        {"group", {}, "'count()'"},
        {"group", {1}, "'sum()'"},
        {"group", {2}, "'mean()'"},
        {"group", {3}, "'max()'"},
        {"group", {4}, "'min()'"},
        {"drop", {}, "'first'"},
        {"drop", {1}, "'last'"},
        {"drop", {2}, "False"},  // keep none: an answer, not a cancel
        {"find", {}, "False"},   // show all
        {"find", {1}, "'first'"},
        {"find", {2}, "'last'"},
        // a typed text, or an emptied field, falls back to the first choice
        {"group", {-1, "总和 "}, "'count()'"},
        {"drop", {-1, ""}, "'first'"},
        {"find", {-1, "first"}, "False"},
        // cancel and the title bar's close button leave no value
        {"group", {-1, nullptr, "cancel"}, "None"},
        {"drop", {2, nullptr, "close"}, "None"},
        {"find", {1, nullptr, "cancel"}, "None"},
    };
    for (int lang : {0, 1}) {
        StandInOwner owner("P", lang);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.dialog) + " in language " + std::to_string(lang) + ", expecting " + c.value);
            const std::string d = c.dialog;
            const std::string got = d == "group"  ? ask<setGroupby>(owner, c.answer)
                                    : d == "drop" ? ask<setDropDuplicates>(owner, c.answer)
                                                  : ask<setFindDuplicated>(owner, c.answer);
            EXPECT_EQ(got, c.value);
        }
    }
}

TEST(OptionDialogs, TitlesListsAndSizes) {
    ASSERT_TRUE(testutil::ensureTk());
    StandInOwner zh("P", 0), en("P", 1);
    std::vector<std::string> listed;
    std::string title;
    ask<setGroupby>(zh, {}, &listed, &title);
    EXPECT_EQ(title, "分组统计设置");
    EXPECT_EQ(listed, (std::vector<std::string>{"组内总个数", "组内总和", "组内平均数", "组内最大值", "组内最小值"}));
    ask<setDropDuplicates>(zh, {}, &listed, &title);
    EXPECT_EQ(title, "设置剔除参数");
    EXPECT_EQ(listed, (std::vector<std::string>{"第一行", "最后一行", "不保留"}));
    ask<setFindDuplicated>(en, {}, &listed, &title);
    EXPECT_EQ(title, "Find Duplicates Settings");
    EXPECT_EQ(listed, (std::vector<std::string>{"All duplicates", "All but the first occurrence",
                                                "All but the last occurrence"}));

    // the combo box shows the first choice, the label ends in a full-width colon
    auto d = basePopWindow::create<setFindDuplicated>(zh);
    drive(*d, [&] {
        EXPECT_EQ(popwin::boxText(d->keep), "显示全部重复项");
        EXPECT_EQ(tcl().call({d->keep, "cget", "-width"}), "25");
        EXPECT_EQ(tcl().call({"wm", "geometry", d->window()}).rfind("320x120+", 0), 0u);
        tcl().call({d->no_button, "invoke"});
    });
}

TEST(OptionDialogs, ATextListedTwiceGivesTheLaterChoice) {
    ASSERT_TRUE(testutil::ensureTk());
    RetextedOwner owner;
    owner.texts = {{"drop_duplicates_first_line", "同"}, {"drop_duplicates_drop", "同"},
                   {"group_sum", "同"}, {"group_max", "同"}};
    EXPECT_EQ(ask<setDropDuplicates>(owner, {}), "False");
    EXPECT_EQ(ask<setGroupby>(owner, {-1, "同"}), "'max()'");
}

// ---------------------------------------------------------------- pivot table

namespace {

struct PivotClicks {
    std::vector<int> index, columns, values, aggfunc;
};

std::optional<PivotRequest> pivot(StandInOwner& owner, const std::string& frame, const PivotClicks& c,
                                  const char* how = "ok", std::vector<std::string>* aggregateLines = nullptr) {
    auto d = basePopWindow::create<PivotTableDialog>(owner, frame);
    drive(*d, [&] {
        if (aggregateLines) *aggregateLines = lines(d->pt_aggfunc);
        for (auto [box, clicks] : {std::pair{d->pt_index, &c.index}, std::pair{d->pt_columns, &c.columns},
                                   std::pair{d->pt_values, &c.values}, std::pair{d->pt_aggfunc, &c.aggfunc}})
            for (int line : *clicks) clickLine(box, line);
        const std::string h = how;
        if (h == "close")
            closeByWindowManager(d->window());
        else
            tcl().call({h == "ok" ? d->ok_button : d->cancel_button, "invoke"});
    });
    return d->result;
}

}  // namespace

TEST(PivotDialog, RequestInListOrderWithTheLabelsThemselves) {
    ASSERT_TRUE(testutil::ensureTk());
    StandInOwner owner;
    owner.addFrame("/d/t.csv", {"A", "B", "总和"});
    // a frame read without a header row: whole-number labels
    owner.frames.push_back("/d/plain.csv");
    owner.columns["/d/plain.csv"] = {py::int_(0), py::int_(1), py::int_(2)};
    owner.addFrame("/d/empty.csv", {});
    struct Case {
        std::string frame;
        PivotClicks clicks;
        std::string request;
    } cases[] = {
        // clicked C then A: A first
        {"/d/t.csv", {{2, 0}, {1}, {1}, {2, 0}},
         "[['A', '总和'], ['B'], ['B'], ['count', 'mean'], None, True, True, 'All']"},
        // a label equal to an aggregate's text stays a label; all three aggregates
        {"/d/t.csv", {{}, {}, {2}, {0, 1, 2}}, "[[], [], ['总和'], ['count', 'sum', 'mean'], None, True, True, 'All']"},
        // nothing picked: still a request of eight items
        {"/d/t.csv", {}, "[[], [], [], [], None, True, True, 'All']"},
        {"/d/plain.csv", {{1}, {}, {2}, {1}}, "[[1], [], [2], ['sum'], None, True, True, 'All']"},
        {"/d/empty.csv", {{}, {}, {}, {0}}, "[[], [], [], ['count'], None, True, True, 'All']"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        auto r = pivot(owner, c.frame, c.clicks);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->printed(), c.request);
        EXPECT_EQ(printed(r->params()), "{'index': " + printed(r->index) + ", 'columns': " + printed(r->columns) +
                                            ", 'values': " + printed(r->values) + ", 'aggfunc': " +
                                            printed(ParamValue(r->aggfunc)) +
                                            ", 'fill_value': None, 'margins': True, 'dropna': True, "
                                            "'margins_name': 'All'}");
    }

    // English: the entries change, the names do not
    StandInOwner en("P", 1);
    en.addFrame("/d/t.csv", {"A"});
    std::vector<std::string> aggregates;
    auto r = pivot(en, "/d/t.csv", {{}, {}, {}, {1, 2}}, "ok", &aggregates);
    EXPECT_EQ(aggregates, (std::vector<std::string>{"Count", "Sum", "Mean"}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->aggfunc, (std::vector<std::string>{"sum", "mean"}));

    for (const char* how : {"cancel", "close"}) EXPECT_FALSE(pivot(owner, "/d/t.csv", {{0}, {}, {}, {0}}, how)) << how;
}

}  // namespace option_dialogs_test
