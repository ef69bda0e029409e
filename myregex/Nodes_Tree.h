// A tree of expression nodes and the text of its expression: one nested call
// over the pattern class names, children as positional arguments, parameters
// as keyword arguments after them, texts in single quotes, for example
// Any(Pattern(Caret(),'ab',Dollar())). Also the tree's storage (a list of node
// entries, written to and read from JSON files) and its nested display.
//
// Every walk over a tree is checked first, without recursion: a tree that holds
// a cycle, nests deeper than regexlimits::kMaxDepth, or would be walked through
// more than regexlimits::kMaxVisits nodes or into more than
// regexlimits::kMaxExpressionBytes of text ends in a RegexError that says so,
// before any of it is written.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "myregex/Node.h"

class Nodes_Tree {
public:
    static constexpr const char* kDefaultTreeFile = "./testdata/test_tree.json";

    // Runs this class's init_expression. A subclass that overrides it calls its
    // own from its constructor (a base constructor cannot reach an override).
    Nodes_Tree();
    virtual ~Nodes_Tree();
    Nodes_Tree(const Nodes_Tree&) = delete;
    Nodes_Tree& operator=(const Nodes_Tree&) = delete;

    // Resets the walk state: the expression "", the count 0, an empty display.
    virtual void init_expression();

    // Appends the pre-order rendering of the subtree under tn to the_expression
    // and answers the whole of the_expression; none (and no change) for no
    // node. Throws RegexError for a tree that fails the walk check, a class
    // node without a class name, a text leaf without text and a parameter name
    // that is not a name (the_expression keeps what was written until then).
    std::optional<std::string> pre_travel_generate_expression(const Node* tn);

    // The node entries of the nodes (node_id, node_data, node_type,
    // node_params, children_ids), written to filename as well when asked.
    ojson save_nodes_to_file(const std::vector<const Node*>& nodes_list = {}, bool is_save_file = false,
                             const std::string& filename = kDefaultTreeFile);
    // Rebuilds a tree from node entries (from filename when asked; the first
    // entry is the root; a later entry with an id already seen replaces the
    // earlier node), links each node's children by their ids, appends the
    // tree's rendering to the_expression and answers it. Throws RegexError for
    // a list that is not an array of objects, more than regexlimits::kMaxBoxes
    // entries, a child id that no entry has, and a cyclic or too large tree.
    std::string restore_nodes_from_file(const ojson& nodes_list = ojson::array(), bool is_from_file = false,
                                        const std::string& filename = kDefaultTreeFile);
    // Adds the nested display of tree_root's children to tree_dict_: per child
    // a member keyed by its node_data and its running number (count), holding
    // its node entry and then its own children's members. Throws RegexError for
    // a node whose node_data is not text.
    void show_nested_nodes_tree_(const Node* tree_root, ojson& tree_dict_);
    // The nested display of the whole tree under tree_root (kept in tree_dict),
    // written to filename as well when asked.
    ojson show_nested_nodes_tree(Node* tree_root, bool is_save_tree = false,
                                 const std::string& filename = kDefaultTreeFile);
    std::string get_the_expression() const { return the_expression; }

    std::string the_expression;
    long count = 0;
    ojson tree_dict = ojson::object();

protected:
    // Keeps a node made by this tree for the tree's lifetime.
    template <class T, class... A>
    T* keep(A&&... args) {
        auto node = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = node.get();
        owned_.push_back(std::move(node));
        return raw;
    }

    // The walk check described above, on the tree under root.
    static void checkWalk(const Node* root);

private:
    void walk(const Node* tn);
    void writeParams(const Node* tn, bool hasChildren);
    void showNested(const Node* tree_root, ojson& tree_dict_);

    std::vector<std::unique_ptr<Node>> owned_;
};
