/*
 * Runs dialogs that ask for one choice out of a short list and turn the shown text into a value.
 * The shared base builds the window and finds the position of the text in its choice table; each
 * derived dialog uses that position as an index into a parallel table of values. Pressing OK
 * stores the value in the dialog's result before finishing, while Cancel only closes and leaves
 * the result empty.
 */
#include "mymodule/popchoice.h"

#include <array>
#include <utility>

namespace {

// The order must match kAggregateCalls, since only the position links a text to its call. The text
// for group_mean is at position 2, which selects "mean()".
const std::vector<OptionChoiceDialog::Choice> kAggregates = {
        {"group_count", "组内总个数"}, {"group_sum", "组内总和"}, {"group_mean", "组内平均数"},
        {"group_max", "组内最大值"},   {"group_min", "组内最小值"},
};
const std::array<const char*, 5> kAggregateCalls = {"count()", "sum()", "mean()", "max()", "min()"};

// The order must match kDropRules entry for entry; the last text, position 2, means that no row of
// a group is kept.
const std::vector<OptionChoiceDialog::Choice> kDropChoices = {
        {"drop_duplicates_first_line", "第一行"},
        {"drop_duplicates_last_line", "最后一行"},
        {"drop_duplicates_drop", "不保留"},
};
const std::array<KeepRule, 3> kDropRules = {KeepRule::First, KeepRule::Last, KeepRule::False};

// The find dialog lists "show all" (False) first.
const std::vector<OptionChoiceDialog::Choice> kFindChoices = {
        {"find_duplicates_show_all", "显示全部重复项"},
        {"find_duplicates_show_no_first", "不显示第一次出现的重复项"},
        {"find_duplicates_show_no_last", "不显示最后一次出现的重复项"},
};
// Aligned with kFindChoices and not interchangeable with kDropRules: position 0 is False here but
// First there.
const std::array<KeepRule, 3> kFindRules = {KeepRule::False, KeepRule::First, KeepRule::Last};

}  // namespace

// The choices are taken by value, so each dialog owns its table. The strings in Look and Choice
// are bare pointers and must outlive the dialog, which literals do.
OptionChoiceDialog::OptionChoiceDialog(Key k, PopOwner& owner, const Look& look, std::vector<Choice> choices)
    : basePopWindow(k), look_(look), choices_(std::move(choices)) {
    root = &owner;
    tcl().call({"wm", "title", window(), word("Pop_Window", look_.titleKey, look_.titleText)});
    no_text = word("Pop_Window", "cancel_hint", "取消");
    yes_text = word("Pop_Window", "ok_hint", "确定");
}

// Each call looks the texts up again and keeps table order, so an index into the result is also an
// index into choices_.
std::vector<std::string> OptionChoiceDialog::choiceTexts() const {
    std::vector<std::string> out;
    for (const auto& c : choices_) out.push_back(word("Pop_Window", c.key, c.text));
    return out;
}

void OptionChoiceDialog::setup_UI() {
    center_window(window(), look_.width, look_.height);
    const popwin::Row row1 = popwin::formRow(window(), "row1");
    popwin::formLabel(row1, word("Pop_Window", look_.labelKey, look_.labelText));
    keep = popwin::formCombo(row1, "keep", choiceTexts(), true, look_.comboWidth);

    const std::string row3 = child(window(), "row3");
    tcl().call({"frame", row3});
    tcl().call({"pack", row3, "-side", "top", "-fill", "x", "-pady", 5});
    no_button = button(child(row3, "no"), no_text, [this] { no(); });
    // yes() is virtual, so the button reaches the derived dialog that knows the value table.
    yes_button = button(child(row3, "yes"), yes_text, [this] { yes(); });
    for (const auto& b : {no_button, yes_button}) tcl().call({b, "configure", "-relief", "groove"});
    tcl().call({"pack", no_button, "-side", "left", "-padx", 10, "-pady", 20});
    tcl().call({"pack", yes_button, "-side", "right", "-padx", 10, "-pady", 20});
}

void OptionChoiceDialog::no() { close(); }

std::size_t OptionChoiceDialog::choiceOf(const std::string& s) const {
    // Looked up again, as when the list was filled; the later of two equal
    // texts wins, as a map built in table order would have it.
    const auto texts = choiceTexts();
    // Position 0 stands until a text matches, so an unknown or empty text selects the first entry.
    // The loop does not stop at a match, which lets a later equal text replace an earlier one.
    std::size_t found = 0;
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == s) found = i;
    return found;
}

setGroupby::setGroupby(Key k, PopOwner& root)
    : OptionChoiceDialog(k, root, {"group_title", "分组统计设置", "group_type", "分组统计类型：", 280, 150, 18},
                         kAggregates) {}

// at() throws if the choice table ever grows longer than the value table, instead of reading past
// its end.
std::string setGroupby::changeSet(const std::string& s) const { return kAggregateCalls.at(choiceOf(s)); }

void setGroupby::yes() {
    // The result has to be in place before finish() ends the dialog.
    result = changeSet(popwin::boxText(keep));
    finish();
}

setDropDuplicates::setDropDuplicates(Key k, PopOwner& root)
    : OptionChoiceDialog(
              k, root, {"drop_duplicates_title", "设置剔除参数", "drop_duplicates_keep", "保留重复内容：", 300, 120, 0},
              kDropChoices) {}

// With the second text shown, choiceOf gives 1 and the rule is Last.
KeepRule setDropDuplicates::changeSet(const std::string& s) const { return kDropRules.at(choiceOf(s)); }

void setDropDuplicates::yes() {
    result = changeSet(popwin::boxText(keep));
    finish();
}

setFindDuplicated::setFindDuplicated(Key k, PopOwner& root)
    : OptionChoiceDialog(k, root,
                         {"find_duplicates_title", "找出重复设置", "find_duplicates_show", "显示重复出现的项：", 320,
                          120, 25},
                         kFindChoices) {}

// With the second text shown, choiceOf gives 1 and the rule is First, which hides the first
// occurrence.
KeepRule setFindDuplicated::changeSet(const std::string& s) const { return kFindRules.at(choiceOf(s)); }

void setFindDuplicated::yes() {
    result = changeSet(popwin::boxText(keep));
    finish();
}
