#include "myregex/Nodes_Tree_Antv.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "myregex/pyliteral.h"
#include "myregex/regex_error.h"
#include "myregex/regex_json.h"
#include "myregex/regex_limits.h"
#include "myregex/uuid1.h"

void NodeRegistry::put(RegexNode* node) {
    auto [it, fresh] = at_.emplace(node->node_id, order_.size());
    if (fresh) order_.push_back(node);
    else order_[it->second] = node;
}

RegexNode* NodeRegistry::get(const std::string& id) const {
    auto it = at_.find(id);
    return it == at_.end() ? nullptr : order_[it->second];
}

void NodeRegistry::clear() {
    order_.clear();
    at_.clear();
}

namespace {

bool isOneOf(const ojson& name, std::initializer_list<const char*> names) {
    if (!name.is_string()) return false;
    const std::string& s = name.get_ref<const std::string&>();
    for (const char* n : names)
        if (s == n) return true;
    return false;
}

std::string shown(const ojson& v) { return regexjson::dumpLine(v); }

// A parameter value as a whole number, by the interpreter's int(): numbers
// truncated toward zero, true and false as 1 and 0, a text holding a whole
// decimal number (sign, blanks around and "_" between digits allowed).
std::int64_t wholeNumber(const ojson& v, const std::string& what) {
    auto fail = [&] { return RegexError(what + " cannot be read as a whole number: " + shown(v)); };
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) throw fail();
        return static_cast<std::int64_t>(v.get<std::uint64_t>());
    }
    if (v.is_number_float()) {
        double d = std::trunc(v.get<double>());
        if (!(d > -9.2e18 && d < 9.2e18)) throw fail();
        return static_cast<std::int64_t>(d);
    }
    std::int64_t value;
    if (!v.is_string() || !pyliteral::parseInt(v.get_ref<const std::string&>(), value)) throw fail();
    return value;
}

// The member name of obj; where names obj in the failure (made only then).
template <class Where>
const ojson& member(const ojson& obj, const char* name, Where&& where) {
    auto it = obj.find(name);
    if (it == obj.end()) throw RegexError(std::string(where()) + " has no member '" + name + "'");
    return *it;
}

const ojson* optionalMember(const ojson& obj, const char* name) {
    auto it = obj.find(name);
    return it == obj.end() || it->is_null() ? nullptr : &*it;
}

}  // namespace

Nodes_Tree_Antv::Nodes_Tree_Antv(std::ostream& out) : out_(&out) { Nodes_Tree_Antv::init_expression(); }

void Nodes_Tree_Antv::init_expression() {
    Nodes_Tree::init_expression();
    the_tree = nullptr;
    the_exp.reset();
    allRegexNodes.clear();
    RegexNodesRelation = std::make_unique<SlinkedMap>(*out_);
}

std::string Nodes_Tree_Antv::create_exp_from_regex_image_data_file(const std::string& filename) {
    return create_exp_from_regex_image_data(regexjson::parse(regexjson::readFile(filename)));
}

std::string Nodes_Tree_Antv::create_exp_from_regex_image_data(const ojson& jsonData) {
    if (!jsonData.is_object()) throw RegexError("the drawing is not a JSON object with the member 'cells'");
    const ojson& cells = member(jsonData, "cells", [] { return "the drawing"; });
    if (!cells.is_array()) throw RegexError("the member 'cells' of the drawing is not a list");
    if (cells.size() > regexlimits::kMaxCells)
        throw RegexError("the drawing has " + std::to_string(cells.size()) + " cells, more than " +
                         std::to_string(regexlimits::kMaxCells));
    auto isBox = [](const ojson& shape) {
        if (!shape.is_string()) return false;
        const std::string& s = shape.get_ref<const std::string&>();
        return s.size() >= 15 && s.compare(0, 10, "flow-chart") == 0 &&
               (s == "flow-chart-rect" || s == "flow-chart-title-rect" || s == "flow-chart-title-param-rect");
    };
    std::size_t boxes = 0, arrows = 0;
    for (const ojson& cell : cells) {
        auto shape = cell.is_object() ? cell.find("shape") : cell.end();
        if (shape == cell.end()) continue;  // reported in order below
        boxes += isBox(*shape);
        arrows += isOneOf(*shape, {"edge"});
    }
    if (boxes > regexlimits::kMaxBoxes)
        throw RegexError("the drawing has " + std::to_string(boxes) + " boxes, more than " + std::to_string(regexlimits::kMaxBoxes));
    if (arrows > regexlimits::kMaxArrows)
        throw RegexError("the drawing has " + std::to_string(arrows) + " arrows, more than " +
                         std::to_string(regexlimits::kMaxArrows));

    for (const ojson& cell : cells) {
        if (!cell.is_object()) throw RegexError("a cell of the drawing is not an object: " + shown(cell));
        const ojson& shape = member(cell, "shape", [] { return "a cell"; });
        if (isBox(shape))
            readBoxCell(cell);
        else if (isOneOf(shape, {"edge"}))
            readEdgeCell(cell);
    }
    for (const SLinkedList& chain : RegexNodesRelation->nodeMap) allRegexNodes.put(create_nodes_with_relation(chain));
    the_tree = create_tree_with_nodes(allRegexNodes);
    return *pre_travel_generate_expression(the_tree);
}

void Nodes_Tree_Antv::readBoxCell(const ojson& cell) {
    const ojson& id = member(cell, "id", [] { return "a box cell"; });
    if (!id.is_string()) throw RegexError("the id of a box cell is not text: " + shown(id));
    auto where = [&id](const char* in = "") { return "the box " + id.get<std::string>() + in; };
    const ojson& attrs = member(cell, "attrs", [&] { return where(); });
    if (!attrs.is_object()) throw RegexError("the member 'attrs' of " + where() + " is not an object");
    const ojson& regex = member(attrs, "regex", [&] { return where(" (in 'attrs')"); });
    if (!regex.is_object()) throw RegexError("the member 'regex' of " + where() + " is not an object");
    const ojson& type = member(regex, "type", [&] { return where(" (in 'regex')"); });
    static const ojson noParams = ojson::object();
    const ojson* params = &noParams;
    if (auto it = attrs.find("params"); it != attrs.end()) {
        if (!it->is_object()) throw RegexError("the parameters ('params') of " + where() + " are not an object");
        params = &*it;
    }
    std::optional<std::string> parent;
    if (const ojson* p = optionalMember(cell, "parent")) {
        if (!p->is_string()) throw RegexError("the parent of " + where() + " is not text: " + shown(*p));
        parent = p->get<std::string>();
    }
    const ojson& textBox = member(attrs, "text", [&] { return where(" (in 'attrs')"); });
    if (!textBox.is_object()) throw RegexError("the member 'text' of " + where() + " is not an object");
    static const ojson noText;  // null
    const ojson* text = optionalMember(textBox, "text");
    if (text && !text->is_string()) throw RegexError("the text of " + where() + " is not text: " + shown(*text));
    if (!text) text = &noText;
    if (RegexNode* node = create_node(id.get_ref<const std::string&>(), type, *params, parent, *text))
        create_child_string_content_node(node, *text);
}

void Nodes_Tree_Antv::readEdgeCell(const ojson& cell) {
    const ojson& source = member(cell, "source", [] { return "an arrow cell"; });
    if (!source.is_object()) throw RegexError("the source of an arrow cell is not an object: " + shown(source));
    auto sourceCell = source.find("cell");
    if (sourceCell == source.end()) return;  // a loose arrow end
    const ojson& target = member(cell, "target", [] { return "an arrow cell"; });
    if (!target.is_object()) throw RegexError("the target of an arrow cell is not an object: " + shown(target));
    auto targetCell = target.find("cell");
    if (targetCell == target.end()) return;
    if (!sourceCell->is_string() || !targetCell->is_string())
        throw RegexError("an arrow names a cell by a value that is not text: " + shown(cell));
    record_edge_relation(sourceCell->get<std::string>(), targetCell->get<std::string>());
}

namespace {

// What create_node makes of a box by its type name.
enum class Makes { Nothing, Element, EmptyCall, Text, WholeNumbers, TextGroup };

Makes makes(const ojson& name) {
    static const std::unordered_map<std::string_view, Makes> table = {
        {"Pattern", Makes::Element},        {"Any", Makes::Element},          {"MetaB", Makes::Element},
        {"Metab", Makes::Element},          {"NonCapture", Makes::Element},   {"Group", Makes::Element},
        {"MyNamedGroup", Makes::Element},   {"Repeat", Makes::Element},       {"ZeroOrMore", Makes::Element},
        {"OneOrMore", Makes::Element},      {"OneOrZero", Makes::Element},    {"Seq", Makes::Element},
        {"Include", Makes::Element},        {"Exclude", Makes::Element},      {"Caret", Makes::EmptyCall},
        {"Dollar", Makes::EmptyCall},       {"Word", Makes::EmptyCall},       {"NotWord", Makes::EmptyCall},
        {"X", Makes::EmptyCall},            {"String", Makes::Text},          {"ConsumeNext", Makes::WholeNumbers},
        {"ConsumeBack", Makes::WholeNumbers}, {"String_Group", Makes::TextGroup},
    };
    if (!name.is_string()) return Makes::Nothing;
    auto it = table.find(name.get_ref<const std::string&>());
    return it == table.end() ? Makes::Nothing : it->second;
}

}  // namespace

RegexNode* Nodes_Tree_Antv::create_node(const std::string& nid, const ojson& name, const ojson& params,
                                        const std::optional<std::string>& parent, const ojson& text) {
    RegexNode* node = nullptr;
    auto copyParams = [&](bool asWholeNumbers) {
        for (const auto& [k, v] : params.items()) {
            if (k.find("hint") != std::string::npos) continue;
            node->add_node_pram(k, asWholeNumbers ? ojson(wholeNumber(v, "the parameter " + k + " of " + name.get<std::string>()))
                                                  : v);
        }
    };
    switch (makes(name)) {
        case Makes::Element:
            node = keep<RegexNode>(RegexNodeArgs{nid, name});
            copyParams(false);
            break;
        case Makes::EmptyCall:
            node = keep<RegexNode>(RegexNodeArgs{nid, name});
            node->add_node_pram("empty", "()");
            break;
        case Makes::Text: node = keep<RegexNode>(RegexNodeArgs{nid, text, "String"}); break;
        case Makes::WholeNumbers:
            node = keep<RegexNode>(RegexNodeArgs{nid, name});
            copyParams(true);
            break;
        case Makes::TextGroup: node = keep<RegexNode>(RegexNodeArgs{nid, "Group"}); break;
        case Makes::Nothing: return nullptr;
    }
    node->parent_id = parent;
    allRegexNodes.put(node);
    return node;
}

RegexNode* Nodes_Tree_Antv::create_child_string_content_node(RegexNode* node, const ojson& node_text) {
    if (node->node_type == "String" || node_text.is_null() || (node_text.is_string() && node_text.get_ref<const std::string&>().empty()))
        return nullptr;
    if (isOneOf(node->node_data, {"Repeat", "ZeroOrMore", "OneOrMore", "OneOrZero"})) {
        RegexNode* group = create_node(newUuid1(), "Group", ojson::object(), node->node_id, nullptr);
        return create_child_string_content_node(group, node_text);
    }
    return create_node(newUuid1(), "String", ojson::object(), node->node_id, node_text);
}

void Nodes_Tree_Antv::record_edge_relation(const std::string& source, const std::string& target) {
    RegexNodesRelation->AppendRelation(source, target);
}

RegexNode* Nodes_Tree_Antv::create_nodes_with_relation(const SLinkedList& relation) {
    auto registered = [&](const SLinkNode* link) {
        const std::string id = link->node_id.value_or("");
        RegexNode* n = allRegexNodes.get(id);
        if (!n) throw RegexError("an arrow names '" + id + "', which is no box of the drawing");
        return n;
    };
    RegexNode* pattern = keep<RegexNode>(RegexNodeArgs{std::nullopt, "Pattern"});
    if (relation.head_node) pattern->parent_id = registered(relation.head_node)->parent_id;
    for (const SLinkNode* link = relation.head_node; link; link = link->nextval) {
        RegexNode* n = registered(link);
        pattern->add_child(n);
        n->parent_id = pattern->node_id;
    }
    return pattern;
}

RegexNode* Nodes_Tree_Antv::create_tree_with_nodes(const NodeRegistry& allnodes) {
    RegexNode* root = keep<RegexNode>(RegexNodeArgs{std::nullopt, "Any"});
    for (RegexNode* n : allnodes.inOrder()) {
        if (!n->parent_id) {
            root->add_child(n);
            continue;
        }
        RegexNode* parent = allnodes.get(*n->parent_id);
        if (!parent)
            throw RegexError("the box " + n->node_id + " names the parent '" + *n->parent_id +
                             "', which is no box of the drawing");
        parent->add_child(n);
    }
    return root;
}
