/*
 * Writes a node tree as expression text in two passes. checkWalk first measures the tree with a
 * stack of its own and refuses cycles and excessive sizes; then walk and writeParams recurse over
 * it and append to the_expression. The recursion has no guard of its own, so it relies on the
 * first pass. The text gathers over several calls until init_expression empties it.
 */
#include "myregex/Nodes_Tree.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "myregex/pyliteral.h"
#include "myregex/regex_error.h"
#include "myregex/regex_limits.h"

Nodes_Tree::Nodes_Tree() { Nodes_Tree::init_expression(); }

Nodes_Tree::~Nodes_Tree() = default;

// Nodes made through keep stay in owned_ across a reset, so pointers to them remain valid.
void Nodes_Tree::init_expression() {
    the_expression.clear();
    count = 0;
    tree_dict = ojson::object();
}

namespace {

// What one node adds to the expression text at most: its name or text (a
// character may become four when escaped) and its parameters.
std::size_t ownBytes(const Node* n) {
    // The fixed 8 bytes stand for quotes, parentheses and commas. A text 'ab' without parameters
    // counts 8 + 4 * 2 = 16.
    std::size_t bytes = 8;
    if (n->node_data.is_string()) bytes += 4 * n->node_data.get_ref<const std::string&>().size();
    if (!n->node_params.empty()) bytes += 8 * n->node_params.dump(-1, ' ', false, ojson::error_handler_t::replace).size();
    return bytes;
}

// Stops at SIZE_MAX, since a sum that wrapped round would look small and pass the limit.
std::size_t saturatingAdd(std::size_t a, std::size_t b) { return a > SIZE_MAX - b ? SIZE_MAX : a + b; }

}  // namespace

// Walks depth first. A node is open while it lies on the current path and closed once its subtree
// is measured. Meeting an open node means a cycle; a closed one is not entered again, its stored
// measures are reused, so heavily shared trees are still checked quickly.
void Nodes_Tree::checkWalk(const Node* root) {
    // Each check marks the nodes it has seen with its own number, so no map
    // of nodes is needed (a node is walked by one thread at a time).
    static std::atomic<std::uint64_t> checks{0};
    // Numbers start at 1, so the 0 of a fresh mark never matches a check.
    const std::uint64_t walk = ++checks;
    struct Frame {
        const Node* node;
        std::size_t next;
    };
    std::vector<Frame> stack;
    stack.reserve(64);
    stack.push_back({root, 0});
    root->mark_ = {walk, true};
    const std::size_t maxHeight = regexlimits::kMaxDepth + 1;  // the top and the levels below it
    auto tooDeep = [] {
        return RegexError("the boxes nest deeper than " + std::to_string(regexlimits::kMaxDepth) + " levels");
    };
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next < f.node->children_nodes.size()) {
            const Node* child = f.node->children_nodes[f.next++];
            const Node::WalkMark& m = child->mark_;
            if (m.walk == walk && m.open)
                throw RegexError("the boxes contain each other (a cycle through the node " + child->node_id +
                                 "): no expression can be written for them");
            // The stack holds the path down to the parent, so its size plus the stored height is
            // the longest path through this shared node: 3 open nodes above a subtree of height 2
            // make 5.
            if (m.walk == walk) {
                if (stack.size() + m.height > maxHeight) throw tooDeep();
                continue;
            }
            if (stack.size() + 1 > maxHeight) throw tooDeep();
            child->mark_ = {walk, true};
            // The push may move the frames and leave f dangling, so the loop has to fetch it again
            // before any further use.
            stack.push_back({child, 0});
            continue;
        }
        // The children are closed by now. Shared nodes count once per path: a root with two
        // parents of one common leaf gives 1 + 2 + 2 = 5 visits for four nodes.
        Node::WalkMark& d = f.node->mark_;
        d.height = 1;
        d.visits = 1;
        d.bytes = ownBytes(f.node);
        for (const Node* child : f.node->children_nodes) {
            const Node::WalkMark& c = child->mark_;
            d.height = std::max(d.height, c.height + 1);
            d.visits = saturatingAdd(d.visits, c.visits);
            d.bytes = saturatingAdd(d.bytes, c.bytes);
        }
        if (d.visits > regexlimits::kMaxVisits)
            throw RegexError("the drawing repeats shared boxes so often that its expression would visit more than " +
                             std::to_string(regexlimits::kMaxVisits) + " boxes");
        if (d.bytes > regexlimits::kMaxExpressionBytes)
            throw RegexError("the expression of the drawing would be longer than " +
                             std::to_string(regexlimits::kMaxExpressionBytes >> 20) + " MiB");
        d.open = false;
        stack.pop_back();
    }
}

std::optional<std::string> Nodes_Tree::pre_travel_generate_expression(const Node* tn) {
    if (!tn) return std::nullopt;
    checkWalk(tn);
    walk(tn);
    return the_expression;
}

void Nodes_Tree::walk(const Node* tn) {
    const std::vector<Node*>& children = tn->children_nodes;
    const bool hasChildren = !children.empty();
    if (!hasChildren && tn->node_type == "String") {
        if (!tn->node_data.is_string())
            throw RegexError("the text node " + tn->node_id + " has no text to write");
        the_expression += '\'';
        the_expression += pyliteral::singleQuotedBody(tn->node_data.get_ref<const std::string&>());
        the_expression += '\'';
    } else {
        // The node's name is written as code, so it must be one name: a text
        // box that holds other boxes is written as a call of its text, which
        // could otherwise add arguments or other constructs.
        if (!tn->node_data.is_string())
            throw RegexError("the node " + tn->node_id + " has no class name to write");
        const std::string& name = tn->node_data.get_ref<const std::string&>();
        if (!pyliteral::isName(name))
            throw RegexError(tn->node_type == "String"
                                 ? "the text box '" + name + "' holds other boxes, and only a class name can"
                                 : "the class name '" + name + "' of the node " + tn->node_id + " is not a name");
        the_expression += name;
        if (hasChildren) the_expression += '(';
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        walk(children[i]);
        if (children.size() > 1 && i + 1 < children.size()) the_expression += ',';
    }
    // Keyword arguments must follow the positional ones, hence after the children. A class leaf
    // without parameters is written as its bare name, with no parentheses.
    if (!tn->node_params.empty()) writeParams(tn, hasChildren);
    if (hasChildren) the_expression += ')';
}

// Each pair ends in a comma and the last one is taken off again. For Group('ab') with name "x"
// this appends ,name='x' and leaves the closing parenthesis to walk. A leaf that has only the
// "empty" marker gets () here, as in Caret().
void Nodes_Tree::writeParams(const Node* tn, bool hasChildren) {
    the_expression += hasChildren ? ',' : '(';
    bool wrote = false;
    for (const auto& [key, value] : tn->node_params.items()) {
        if (key == "empty") continue;  // a marker for empty parentheses, never written
        if (!pyliteral::isName(key))
            throw RegexError("the parameter name '" + key + "' of " + tn->node_data.dump(-1, ' ', false, ojson::error_handler_t::replace) +
                             " is not a name");
        wrote = true;
        the_expression += key;
        if (value.is_string()) {
            the_expression += "='";
            the_expression += pyliteral::singleQuotedBody(value.get_ref<const std::string&>());
            the_expression += "',";
        } else {
            the_expression += '=';
            the_expression += pyliteral::repr(value);
            the_expression += ',';
        }
    }
    if (wrote && !the_expression.empty() && the_expression.back() == ',') the_expression.pop_back();
    if (!hasChildren) the_expression += ')';
}
