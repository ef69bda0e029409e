// The storage and nested display of Nodes_Tree.
#include <unordered_map>

#include "myregex/Nodes_Tree.h"
#include "myregex/regex_error.h"
#include "myregex/regex_json.h"
#include "myregex/regex_limits.h"

namespace {

ojson nodeEntry(const Node* n) {
    ojson entry = ojson::object();
    entry["node_id"] = n->node_id;
    entry["node_data"] = n->node_data;
    entry["node_type"] = n->node_type;
    entry["node_params"] = n->node_params.is_null() ? ojson::object() : n->node_params;
    entry["children_ids"] = n->children_ids;
    return entry;
}

}  // namespace

ojson Nodes_Tree::save_nodes_to_file(const std::vector<const Node*>& nodes_list, bool is_save_file,
                                     const std::string& filename) {
    ojson entries = ojson::array();
    for (const Node* n : nodes_list) entries.push_back(nodeEntry(n));
    if (is_save_file) regexjson::writeFile(filename, regexjson::dumpIndented(entries));
    return entries;
}

std::string Nodes_Tree::restore_nodes_from_file(const ojson& nodes_list, bool is_from_file, const std::string& filename) {
    ojson fromFile;
    if (is_from_file) fromFile = regexjson::parse(regexjson::readFile(filename));
    const ojson& entries = is_from_file ? fromFile : nodes_list;
    if (!entries.is_array()) throw RegexError("a node list is a JSON array of node entries");
    if (entries.size() > regexlimits::kMaxBoxes)
        throw RegexError("the node list has more than " + std::to_string(regexlimits::kMaxBoxes) + " entries");

    // Nodes by id in the order of first appearance; a later entry with a known
    // id takes the earlier node's place.
    std::vector<Node*> order;
    std::unordered_map<std::string, std::size_t> at;
    Node* root = nullptr;
    for (const ojson& entry : entries) {
        Node* n = keep<Node>();
        n->restore_node(entry);
        auto [it, fresh] = at.emplace(n->node_id, order.size());
        if (fresh) order.push_back(n);
        else order[it->second] = n;
        if (!root) root = n;
    }
    for (Node* n : order) {
        // add_child does not add an id that is listed already, so linking
        // fills children_nodes only, and a child listed twice is linked once.
        const std::vector<std::string> ids = n->children_ids;
        for (const std::string& id : ids) {
            auto it = at.find(id);
            if (it == at.end()) throw RegexError("no node entry has the id " + id + " (a child of " + n->node_id + ")");
            n->add_child(order[it->second]);
        }
    }
    pre_travel_generate_expression(root);
    return the_expression;
}

void Nodes_Tree::showNested(const Node* tree_root, ojson& tree_dict_) {
    for (const Node* child : tree_root->children_nodes) {
        ++count;
        if (!child->node_data.is_string())
            throw RegexError("the node " + child->node_id + " has no text in node_data to show it by");
        std::string key = child->node_data.get_ref<const std::string&>() + std::to_string(count);
        auto it = tree_dict_.find(key);
        if (it == tree_dict_.end()) {
            tree_dict_[key] = nodeEntry(child);
            showNested(child, tree_dict_[key]);
        } else {
            // Keys end in a number and the entry's own members do not, so a
            // member found here is always another child's map.
            showNested(child, *it);
        }
    }
}

void Nodes_Tree::show_nested_nodes_tree_(const Node* tree_root, ojson& tree_dict_) {
    if (!tree_root) return;
    checkWalk(tree_root);
    showNested(tree_root, tree_dict_);
}

ojson Nodes_Tree::show_nested_nodes_tree(Node* tree_root, bool is_save_tree, const std::string& filename) {
    Node* top = keep<Node>(nullptr, "No_Use");
    if (tree_root) top->add_child(tree_root);
    count = 0;
    tree_dict = ojson::object();
    if (tree_root) checkWalk(tree_root);
    showNested(top, tree_dict);
    if (is_save_tree) regexjson::writeFile(filename, regexjson::dumpIndented(tree_dict));
    return tree_dict;
}
