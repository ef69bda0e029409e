/*
 * Turns a drawing of boxes and arrows into a regex builder expression. The cells are read in list
 * order: boxes become nodes in allRegexNodes, arrows become id pairs in RegexNodesRelation. After
 * the last cell the arrow chains become Pattern nodes, the nodes are hung under their parents by
 * id, and the resulting tree is rendered. Reading a drawing does not empty this state first, so
 * init_expression has to run between two drawings on one object.
 */
#include "myregex/Nodes_Tree_Antv.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "myregex/json_light.h"
#include "myregex/pyliteral.h"
#include "myregex/regex_error.h"
#include "myregex/regex_json.h"
#include "myregex/regex_limits.h"
#include "myregex/uuid1.h"

// A known id keeps its first position and only the node there is exchanged: putting a, b and then
// another a gives the order new a, b. That order later decides the order of children in the
// expression. The registry holds bare pointers; the nodes belong to the tree.
void NodeRegistry::put(RegexNode* node) {
    auto [it, fresh] = at_.emplace(node->node_id, order_.size());
    if (fresh) order_.push_back(node);
    else order_[it->second] = node;
}

RegexNode* NodeRegistry::get(const std::string& id) const {
    auto it = at_.find(id);
    return it == at_.end() ? nullptr : order_[it->second];
}

void NodeRegistry::reserve(std::size_t n) {
    order_.reserve(n);
    at_.reserve(n);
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
        // Truncation goes toward zero, so 2.9 gives 2 and -2.9 gives -2. The bound lies just
        // inside the 64-bit range, which keeps the cast defined, and the negated test turns away
        // NaN as well.
        double d = std::trunc(v.get<double>());
        if (!(d > -9.2e18 && d < 9.2e18)) throw fail();
        return static_cast<std::int64_t>(d);
    }
    std::int64_t value;
    if (!v.is_string() || !pyliteral::parseInt(v.get_ref<const std::string&>(), value)) throw fail();
    return value;
}

// The two kinds of parsed drawing the reader reads: ordered_json values and
// the values of a LightDocument, through the same few calls.
using regexjson::LightValue;

std::string_view textOf(const ojson& v) { return v.get_ref<const std::string&>(); }
std::string_view textOf(LightValue v) { return v.text(); }
// One kind answers a reference into the drawing, the other a new string, so callers use or copy
// the result within the same statement.
const std::string& stringOf(const ojson& v) { return v.get_ref<const std::string&>(); }
std::string stringOf(LightValue v) { return std::string(v.text()); }

// A pointer here and an optional in the overload below: both test false for a missing member and
// are read with * and ->, so the reader templates need no case for either kind.
const ojson* findMember(const ojson& obj, const char* name) {
    auto it = obj.find(name);
    return it == obj.end() ? nullptr : &*it;
}
std::optional<LightValue> findMember(LightValue obj, const char* name) {
    LightValue v = obj.find(name);
    return v.valid() ? std::optional<LightValue>(v) : std::nullopt;
}

// The second overload answers a value, not a reference. Callers bind it to const auto&, which
// keeps such a temporary alive for the scope.
const ojson& itemOf(const ojson& arr, std::size_t i) { return arr[i]; }
LightValue itemOf(LightValue arr, std::size_t i) { return arr.item(i); }

const ojson& asJson(const ojson& v) { return v; }
ojson asJson(LightValue v) { return v.toJson(); }

std::string shown(LightValue v) { return shown(v.toJson()); }

bool isOneOf(LightValue name, std::initializer_list<const char*> names) {
    if (!name.is_string()) return false;
    for (const char* n : names)
        if (name.text() == n) return true;
    return false;
}

// The member name of obj; where names obj in the failure (made only then).
template <class Where>
const ojson& member(const ojson& obj, const char* name, Where&& where) {
    auto it = obj.find(name);
    if (it == obj.end()) throw RegexError(std::string(where()) + " has no member '" + name + "'");
    return *it;
}
template <class Where>
LightValue member(LightValue obj, const char* name, Where&& where) {
    LightValue v = obj.find(name);
    if (!v.valid()) throw RegexError(std::string(where()) + " has no member '" + name + "'");
    return v;
}

// Treats a member that is null like a missing one; decltype(m){} is the null pointer or the empty
// optional.
template <class V>
auto optionalMember(const V& obj, const char* name) {
    auto m = findMember(obj, name);
    return m && m->is_null() ? decltype(m){} : m;
}

}  // namespace

// out_ must be set before init_expression runs, which dereferences it. Only the address is kept,
// so the stream has to live as long as the tree is in use.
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

std::string Nodes_Tree_Antv::create_exp_from_regex_image_data(const ojson& jsonData) { return readDrawing(jsonData); }

std::string Nodes_Tree_Antv::create_exp_from_regex_image_text(std::string_view drawingJson) {
    // The document has to stay alive while its values are read. What the nodes keep are their own
    // JSON values and strings, so the tree does not depend on it after the return.
    regexjson::LightDocument drawing(drawingJson);
    return readDrawing(drawing.root());
}

template <class V>
std::string Nodes_Tree_Antv::readDrawing(const V& jsonData) {
    if (!jsonData.is_object()) throw RegexError("the drawing is not a JSON object with the member 'cells'");
    const auto& cells = member(jsonData, "cells", [] { return "the drawing"; });
    if (!cells.is_array()) throw RegexError("the member 'cells' of the drawing is not a list");
    if (cells.size() > regexlimits::kMaxCells)
        throw RegexError("the drawing has " + std::to_string(cells.size()) + " cells, more than " +
                         std::to_string(regexlimits::kMaxCells));
    // The length test is a quick way out: the shortest of the three names, flow-chart-rect, has 15
    // characters. Other shapes that begin with flow-chart are not boxes.
    auto isBox = [](const auto& shape) {
        if (!shape.is_string()) return false;
        std::string_view s = textOf(shape);
        return s.size() >= 15 && s.compare(0, 10, "flow-chart") == 0 &&
               (s == "flow-chart-rect" || s == "flow-chart-title-rect" || s == "flow-chart-title-param-rect");
    };
    const std::size_t count = cells.size();
    std::size_t boxes = 0, arrows = 0;
    // This pass only counts, so a drawing over the limits is refused before a node is made for it.
    for (std::size_t i = 0; i < count; ++i) {
        const auto& cell = itemOf(cells, i);
        if (!cell.is_object()) continue;  // reported in order below
        auto shape = findMember(cell, "shape");
        if (!shape) continue;
        boxes += isBox(*shape);
        arrows += isOneOf(*shape, {"edge"});
    }
    if (boxes > regexlimits::kMaxBoxes)
        throw RegexError("the drawing has " + std::to_string(boxes) + " boxes, more than " + std::to_string(regexlimits::kMaxBoxes));
    if (arrows > regexlimits::kMaxArrows)
        throw RegexError("the drawing has " + std::to_string(arrows) + " arrows, more than " +
                         std::to_string(regexlimits::kMaxArrows));
    // An estimate, not a bound: a Repeat box with text alone makes three nodes, the box, a Group
    // and a String.
    allRegexNodes.reserve(allRegexNodes.size() + boxes + boxes / 4 + 8);  // the boxes, their texts and chains

    // An arrow may stand before the boxes it joins, because only ids are recorded here and they
    // are looked up after the loop. Cells of other shapes are passed over.
    for (std::size_t i = 0; i < count; ++i) {
        const auto& cell = itemOf(cells, i);
        if (!cell.is_object()) throw RegexError("a cell of the drawing is not an object: " + shown(cell));
        const auto& shape = member(cell, "shape", [] { return "a cell"; });
        if (isBox(shape))
            readBoxCell(cell);
        else if (isOneOf(shape, {"edge"}))
            readEdgeCell(cell);
    }
    // The chains must be turned into Patterns before the tree is built, because this changes the
    // parents of the boxes. With a and b inside g and an arrow from a to b, the Pattern takes g as
    // its parent and a and b take the Pattern, which gives g(Pattern(a,b)). Patterns are
    // registered after the boxes, so among the children of g they follow the boxes that stand
    // alone.
    for (const SLinkedList& chain : RegexNodesRelation->nodeMap) allRegexNodes.put(create_nodes_with_relation(chain));
    the_tree = create_tree_with_nodes(allRegexNodes);
    return *pre_travel_generate_expression(the_tree);
}

template <class V>
void Nodes_Tree_Antv::readBoxCell(const V& cell) {
    // The id is read first because the later failure messages name the box by it.
    const auto& id = member(cell, "id", [] { return "a box cell"; });
    if (!id.is_string()) throw RegexError("the id of a box cell is not text: " + shown(id));
    auto where = [&id](const char* in = "") { return "the box " + std::string(textOf(id)) + in; };
    const auto& attrs = member(cell, "attrs", [&] { return where(); });
    if (!attrs.is_object()) throw RegexError("the member 'attrs' of " + where() + " is not an object");
    const auto& regex = member(attrs, "regex", [&] { return where(" (in 'attrs')"); });
    if (!regex.is_object()) throw RegexError("the member 'regex' of " + where() + " is not an object");
    const auto& type = member(regex, "type", [&] { return where(" (in 'regex')"); });
    static const ojson noParams = ojson::object();
    auto params = findMember(attrs, "params");
    if (params && !params->is_object())
        throw RegexError("the parameters ('params') of " + where() + " are not an object");
    std::optional<std::string> parent;
    if (auto p = optionalMember(cell, "parent")) {
        if (!p->is_string()) throw RegexError("the parent of " + where() + " is not text: " + shown(*p));
        parent = stringOf(*p);
    }
    const auto& textBox = member(attrs, "text", [&] { return where(" (in 'attrs')"); });
    if (!textBox.is_object()) throw RegexError("the member 'text' of " + where() + " is not an object");
    static const ojson noText;  // null
    auto text = optionalMember(textBox, "text");
    if (text && !text->is_string()) throw RegexError("the text of " + where() + " is not text: " + shown(*text));
    // With decltype(auto) this is a reference into an ordered_json drawing, without a copy, and a
    // value of its own for a LightValue.
    decltype(auto) textJson = text ? asJson(*text) : noText;
    decltype(auto) paramsJson = params && params->size() ? asJson(*params) : noParams;
    // A type that create_node does not know gives null, and the box is dropped together with its
    // text. An arrow or a child box that names its id then ends in a RegexError when the ids are
    // resolved.
    if (RegexNode* node = create_node(stringOf(id), asJson(type), paramsJson, parent, textJson))
        create_child_string_content_node(node, textJson);
}

template <class V>
void Nodes_Tree_Antv::readEdgeCell(const V& cell) {
    // An arrow counts only when both ends are attached to a cell. With a loose source the target
    // is not looked at, so a missing target is no failure there.
    const auto& source = member(cell, "source", [] { return "an arrow cell"; });
    if (!source.is_object()) throw RegexError("the source of an arrow cell is not an object: " + shown(source));
    auto sourceCell = findMember(source, "cell");
    if (!sourceCell) return;  // a loose arrow end
    const auto& target = member(cell, "target", [] { return "an arrow cell"; });
    if (!target.is_object()) throw RegexError("the target of an arrow cell is not an object: " + shown(target));
    auto targetCell = findMember(target, "cell");
    if (!targetCell) return;
    if (!sourceCell->is_string() || !targetCell->is_string())
        throw RegexError("an arrow names a cell by a value that is not text: " + shown(cell));
    record_edge_relation(stringOf(*sourceCell), stringOf(*targetCell));
}

namespace {

// What create_node makes of a box by its type name.
enum class Makes { Nothing, Element, EmptyCall, Text, WholeNumbers, TextGroup };

// Names match exactly, including case, which is why MetaB and Metab both have an entry. A type
// that is not text falls under Nothing, like an unknown name.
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

// For an element the type name becomes node_data and is later written as code; for a String box
// the text takes that place. A String box without text is still made here, with null data, and is
// refused only when walk comes to write it. EmptyCall, Text and TextGroup boxes do not take over
// the drawing's parameters.
RegexNode* Nodes_Tree_Antv::create_node(const std::string& nid, const ojson& name, const ojson& params,
                                        const std::optional<std::string>& parent, const ojson& text) {
    RegexNode* node = nullptr;
    auto copyParams = [&](bool asWholeNumbers) {
        for (const auto& [k, v] : params.items()) {
            // Matches "hint" anywhere in the key, so such a parameter never reaches the
            // expression.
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
            // The marker makes node_params non-empty, so the leaf is written as Caret() and not as
            // the bare name Caret.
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
    // Registering makes the node findable by its id; a later box with the same id takes the
    // earlier one's place.
    allRegexNodes.put(node);
    return node;
}

// Hangs the text of a box under it as a String node, linked only through parent_id until
// create_tree_with_nodes runs. The four repeating types get a Group in between: ZeroOrMore with
// the text ab becomes ZeroOrMore(Group('ab')). Group is not one of the four, so the recursion goes
// one level deep. A String box already holds its text itself, and an empty or null text makes no
// node.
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

// Makes one Pattern whose children are the boxes of an arrow chain, in arrow order. The caller
// registers it.
RegexNode* Nodes_Tree_Antv::create_nodes_with_relation(const SLinkedList& relation) {
    auto registered = [&](const SLinkNode* link) {
        static const std::string none;
        const std::string& id = link->node_id ? *link->node_id : none;
        RegexNode* n = allRegexNodes.get(id);
        if (!n) throw RegexError("an arrow names '" + id + "', which is no box of the drawing");
        return n;
    };
    RegexNode* pattern = keep<RegexNode>(RegexNodeArgs{std::nullopt, "Pattern"});
    // Must be read before the loop, which overwrites the parent of the head too. The head alone
    // decides where the Pattern goes; the parents of the later boxes in the chain are replaced
    // without being looked at.
    if (relation.head_node) pattern->parent_id = registered(relation.head_node)->parent_id;
    for (const SLinkNode* link = relation.head_node; link; link = link->nextval) {
        RegexNode* n = registered(link);
        // Linking here fixes the arrow order. create_tree_with_nodes adds the same children once
        // more in registry order, but add_child ignores repeats, so a chain from a to b stays a, b
        // even if b was drawn first.
        pattern->add_child(n);
        n->parent_id = pattern->node_id;
    }
    return pattern;
}

// Links the registered nodes under their parents and puts those without a parent under a new Any,
// so a lone String box ab is written as Any('ab'). Parents are looked up by id once the registry
// is full, so a child may come before its parent in the drawing. The root itself is not
// registered.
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
