// The reader of the editor page's drawings (graph JSON): every box becomes a
// RegexNode under the box that contains it, every run of boxes joined by arrows
// becomes a Pattern node that holds them in arrow order, and the top-level
// nodes become the alternatives of a new Any root; the tree's walk gives the
// expression text.
//
// A drawing is read, never run: ids, texts and parameters are data, the
// drawing's size and nesting are bounded (regex_limits.h), and every fault ends
// in a RegexError whose message names the member or id at fault.
#pragma once

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "myregex/Node.h"
#include "myregex/Nodes_Tree.h"
#include "myregex/map_linked_list.h"

// The nodes of one drawing by id, in the order of first storing; storing under
// a known id replaces the node in its place.
class NodeRegistry {
public:
    void put(RegexNode* node);
    RegexNode* get(const std::string& id) const;  // null when no node has the id
    const std::vector<RegexNode*>& inOrder() const { return order_; }
    std::size_t size() const { return order_.size(); }
    bool empty() const { return order_.empty(); }
    void clear();
    // Room for n nodes.
    void reserve(std::size_t n);

private:
    std::vector<RegexNode*> order_;
    std::unordered_map<std::string, std::size_t> at_;
};

class Nodes_Tree_Antv : public Nodes_Tree {
public:
    static constexpr const char* kDefaultGraphFile = "./testdata/test_regex_graph.json";

    // The map's diagnostic lines (a loop of arrows) go to out.
    explicit Nodes_Tree_Antv(std::ostream& out = std::cout);

    // The base reset, then no tree, an empty registry and an empty chain map.
    void init_expression() override;

    // Reads a stored drawing (UTF-8 JSON) and converts it.
    std::string create_exp_from_regex_image_data_file(const std::string& filename = kDefaultGraphFile);
    // Converts a parsed drawing and answers its expression text.
    std::string create_exp_from_regex_image_data(const ojson& jsonData);
    // Converts a drawing's JSON text: the same reading and failures as
    // regexjson::parse then create_exp_from_regex_image_data, without building
    // the parsed drawing's values.
    std::string create_exp_from_regex_image_text(std::string_view drawingJson);

    // The node of one box by its type name, registered under nid; null for a
    // type that makes no node.
    RegexNode* create_node(const std::string& nid, const ojson& name, const ojson& params,
                           const std::optional<std::string>& parent, const ojson& text);
    // The text leaf of a box's text under node (under a new Group node for a
    // repetition); null when the node is a text leaf or the text is empty.
    RegexNode* create_child_string_content_node(RegexNode* node, const ojson& node_text);
    void record_edge_relation(const std::string& source, const std::string& target);
    // The Pattern node of one chain (not yet registered).
    RegexNode* create_nodes_with_relation(const SLinkedList& relation);
    // The new Any root with every registered node linked under its parent.
    RegexNode* create_tree_with_nodes(const NodeRegistry& allnodes);

    RegexNode* the_tree = nullptr;
    std::optional<std::string> the_exp;
    NodeRegistry allRegexNodes;
    std::unique_ptr<SlinkedMap> RegexNodesRelation;

private:
    // The reading over either kind of parsed drawing (ordered_json or
    // regexjson::LightValue).
    template <class V>
    std::string readDrawing(const V& jsonData);
    template <class V>
    void readBoxCell(const V& cell);
    template <class V>
    void readEdgeCell(const V& cell);

    std::ostream* out_;
};
