/*
 * Turns the dialogs' typed answers into the ordered key and value maps that the engine reads, and
 * into the printed text that the log shows. The params() methods copy fields into a fresh ParamMap
 * and leave the request unchanged. The printing functions build a map as well and let the map's
 * own printing do the quoting, so key order shows in the output. Values are passed on unchecked,
 * except that labelParam() works out whether a column label is a number.
 */
#include "mycore/requests.h"

#include <stdexcept>

ParamMap OpenRequest::params() const {
    return {{"file_type", file_type}, {"encoding", encoding},   {"segment", segment}, {"header", header},
            {"on_bad_lines", on_bad_lines}, {"engine", engine}, {"convert", convert}};
}

ParamMap SplitRequest::params() const {
    return {{"encoding", encoding},
            {"header", header},
            {"segment", segment},
            {"on_bad_lines", on_bad_lines},
            {"chunksize", chunksize}};
}

ParamMap SaveRequest::params() const {
    return {{"file_type", file_type}, {"encoding", encoding}, {"header", header},
            {"index", index},         {"segment", segment},   {"lineterminator", lineterminator}};
}

ParamMap CutRequest::params() const {
    return {{"to_ext", to_ext}, {"header", header}, {"ext", ext}, {"encoding", encoding},
            {"index", index},   {"cut", cut},       {"cut_key", cut_key}};
}

ParamMap PagingRequest::params() const {
    ParamMap m;
    // Tests whether the field was filled, not what it holds: a ParamValue of None still enters the
    // map, which differs from leaving the key out.
    if (begin_row) m.set("begin_row", *begin_row);
    if (show_rows) m.set("show_rows", *show_rows);
    if (show_columns) m.set("show_columns", *show_columns);
    m.set("go", go);
    return m;
}

ParamMap CommandRequest::params() const {
    ParamMap m{{"c_str", c_str}, {"key_replace", key_replace}, {"run_type", run_type}};
    if (to_filename_extend) m.set("to_filename_extend", *to_filename_extend);
    return m;
}

ParamMap RowsRequest::params() const { return {{"rows", rows}}; }
ParamMap ColumnsRequest::params() const { return {{"columns", columns}}; }
ParamMap ColumnsOfRequest::params() const { return {{"v", v}}; }
ParamMap SortRequest::params() const { return {{"v", v}, {"ascending", ascending}}; }

ParamMap ConcatRequest::params() const { return {{"axis", axis}}; }

ParamMap MergeRequest::params() const { return {{"keys", keys}, {"how", how}}; }

std::string printed(const ToolFormAnswer& answer) {
    // With both parts the text is printed as a map value and gains quotes; alone, further down, it
    // is returned bare. An answer with neither part gives an empty string.
    if (answer.dict && answer.string) return printed(ParamMap{{"dict", *answer.dict}, {"string", *answer.string}});
    if (answer.dict) return printed(*answer.dict);
    return answer.string.value_or("");
}

// The engine's key is key_replace although the field is spelled repalce_key; printedAnswer() keeps
// the field's spelling, so the two maps are not interchangeable.
ParamMap FilterRequest::params() const { return {{"c_str", c_str}, {"key_replace", repalce_key}}; }
ParamMap NewColumnRequest::params() const { return {{"c_str", c_str}, {"key_replace", repalce_key}}; }
ParamMap EditRowRequest::params() const {
    return {{"row_number", row_number}, {"row_value_dict", row_value_dict}, {"key_replace", repalce_key}};
}
std::string FilterRequest::printedAnswer() const {
    return printed(ParamMap{{"c_str", c_str}, {"repalce_key", repalce_key}});
}
std::string NewColumnRequest::printedAnswer() const {
    return printed(ParamMap{{"c_str", c_str}, {"repalce_key", repalce_key}, {"newcolumnname", newcolumnname}});
}
std::string EditRowRequest::printedAnswer() const {
    return printed(ParamMap{{"row_number", row_number}, {"row_value_dict", row_value_dict}, {"repalce_key", repalce_key}});
}
std::string RetypeRequest::printedAnswer() const {
    return printed(ParamMap{
        {"c_str", c_str}, {"repalce_key", repalce_key}, {"column_name", column_name}, {"column_type", column_type}});
}
CommandRequest RetypeRequest::statement(std::size_t i) const {
    CommandRequest r;
    // at() throws std::out_of_range when i is past the last statement. to_filename_extend stays
    // unset, so params() leaves it out.
    r.c_str = c_str.at(i);
    r.key_replace = repalce_key;
    r.run_type = "exec";
    return r;
}
ParamMap RenameRequest::params() const { return {{"name_dicts", name_dicts}}; }

// ---- combining and summarising frames

ParamMap GroupbyRequest::params() const { return {{"v", v}, {"gtype", gtype}}; }

ParamValue keepValue(KeepRule rule) {
    switch (rule) {
        case KeepRule::First:
            return "first";
        case KeepRule::Last:
            return "last";
        case KeepRule::False:
            break;
    }
    // A real boolean, not the text "False"; KeepRule::False leaves the switch to arrive here.
    return false;
}

ParamMap DuplicatesRequest::params() const { return {{"subset", subset}, {"keep", keepValue(keep)}}; }

ParamMap PivotRequest::params() const {
    return {{"index", index},     {"columns", columns}, {"values", values},
            {"aggfunc", aggfunc}, {"fill_value", fill_value}, {"margins", margins},
            {"dropna", dropna},   {"margins_name", margins_name}};
}

std::string PivotRequest::printed() const {
    std::string out = "[";
    // Held in a variable so that the map outlives the loop; a temporary inside the range
    // expression could be destroyed before the first pass.
    const ParamMap items = params();
    for (const auto& [key, value] : items.entries()) {
        if (out.size() > 1) out += ", ";
        // The leading :: is needed because the member printed() hides the free functions of that
        // name. Only values are written, so their place in params() is all that identifies them.
        out += ::printed(value);
    }
    return out + "]";
}

ParamMap Plot1dRequest::params() const { return {{"key", key}, {"show", show}}; }
ParamMap Plot2dRequest::params() const { return {{"key_1", key_1}, {"key_2", key_2}, {"show", show}}; }

std::string printed(const ParamValue& value) {
    // The interpreter prints the one-entry map {'v': <value>}; the value is
    // what stands between the key's part and the closing brace.
    const std::string dict = printed(ParamMap{{"v", value}});
    const std::string head = "{'v': ";
    // For the text a the map prints as {'v': 'a'}, 10 characters; head takes 6 and the brace 1,
    // which leaves the 3 characters 'a' with their quotes.
    return dict.substr(head.size(), dict.size() - head.size() - 1);
}

// ---- the pattern tools and the fuzzy mapping

ParamValue labelParam(const ColumnLabel& label) {
    if (label.empty()) return std::string();
    const std::string& r = label.repr();
    // The printed form of a whole number: an optional minus and digits only.
    std::size_t i = (!r.empty() && r[0] == '-') ? 1 : 0;
    // False for an empty form and for a lone minus, so neither reaches stoll().
    bool digits = i < r.size();
    for (std::size_t j = i; j < r.size(); ++j) digits = digits && r[j] >= '0' && r[j] <= '9';
    // Eighteen digits, the minus not counted, always fit in 64 bits, so stoll() cannot overflow
    // here.
    if (digits && r.size() - i <= 18) return static_cast<long long>(std::stoll(r));
    // A real number prints with a point or an exponent and nothing else.
    if (r.find_first_not_of("0123456789.-+e") == std::string::npos &&
        r.find_first_of("0123456789") != std::string::npos) {
        // stod() throws when it finds no number or one out of range; the label then goes as its
        // text.
        try {
            std::size_t used = 0;
            double d = std::stod(r, &used);
            // The characters allowed above also occur in labels that are not numbers: of
            // 2024-01-05 stod() reads only 2024, so used is 4 of 10 and the label stays a text.
            if (used == r.size()) return d;
        } catch (const std::exception&) {
        }
    }
    return label.text();
}

ParamMap PatternParams::params() const {
    ParamMap m{{"result_name", result_name}, {"column_name", column_name}, {"re_function", re_function},
               {"regex", regex}};
    // A separators field holding None is still written, which tells the engine something other
    // than a missing key.
    if (separators) m.set("separators", *separators);
    if (regex_replace) m.set("regex_replace", *regex_replace);
    if (replace_type) m.set("replace_type", *replace_type);
    return m;
}

ParamMap MappingRequest::params() const { return {{"col1", col1}, {"col2", col2}}; }
