// The nodes of the regex builder's expression tree. A node stands for one
// element of a pattern (node_data names its class) or for a piece of literal
// text (node_type "String", node_data holds the text), with its keyword
// parameters and its ordered children. Nodes are plain data: nothing here knows
// about regular expressions.
//
// Nodes are shared: one node may be the child of several parents and is also
// held by the id maps of the tree builders, and a malformed drawing can even
// link nodes into a cycle. So a node never owns its children; whoever makes the
// nodes keeps them (the trees keep every node they make until they end).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

using ojson = nlohmann::ordered_json;

class Node {
public:
    // A fresh version-1 UUID as node_id; ndata is text, or null for none.
    explicit Node(ojson ndata = nullptr, std::string ntype = "MNode");
    virtual ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    std::string node_id;
    ojson node_data;  // the element's class name or the literal text; null when absent
    std::string node_type;  // "MNode", "String" (a text leaf) or "No_Use" (a display's top)
    // name -> any JSON value, in the order of adding; null until the first
    // parameter (stored and written as an empty map)
    ojson node_params;
    // Change these two only through add_child and restore_node.
    std::vector<std::string> children_ids;
    std::vector<Node*> children_nodes;

    // Sets parameter k (a new name goes to the end, a known one keeps its place).
    void add_node_pram(const std::string& k, ojson v);
    // Appends the node object unless it is a child already and, independently,
    // its id unless that id is listed already. The child's fields do not change.
    void add_child(Node* child);
    // Copies the members "node_id", "node_data", "node_type", "node_params" and
    // "children_ids" of a stored node entry (any other member is ignored, a
    // missing one leaves its field). children_nodes is not touched. Throws
    // RegexError when the entry is not an object or a member has the wrong kind
    // of value (nothing changes then).
    void restore_node(const ojson& the_dict);

protected:
    // For a subclass that is given its id: no UUID is drawn.
    Node(std::string id, ojson ndata, std::string ntype);

private:
    friend class Nodes_Tree;
    // Scratch of a walk check (Nodes_Tree::checkWalk): valid while `walk`
    // holds that check's number.
    struct WalkMark {
        std::uint64_t walk = 0;
        bool open = false;
        std::size_t height = 0, visits = 0, bytes = 0;
    };
    mutable WalkMark mark_;

    // Which children are there already: a look along the lists while they are
    // short, sets once they are long.
    static constexpr std::size_t kLinear = 16;
    std::unique_ptr<std::unordered_set<const Node*>> childNodes_;
    std::unique_ptr<std::unordered_set<std::string>> childIds_;
};

// A node of a drawing: its id may be the drawing's own cell id, and it knows
// the id of the box that holds it.
struct RegexNodeArgs {
    std::optional<std::string> nid;  // without one, a fresh UUID
    ojson ndata = nullptr;
    std::string ntype = "MNode";
};

class RegexNode : public Node {
public:
    explicit RegexNode(RegexNodeArgs args = {});
    RegexNode(std::optional<std::string> nid, ojson ndata, std::string ntype = "MNode")
        : RegexNode(RegexNodeArgs{std::move(nid), std::move(ndata), std::move(ntype)}) {}

    std::optional<std::string> parent_id;  // absent until the reader sets it
};
