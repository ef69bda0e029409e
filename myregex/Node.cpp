/*
 * Builds the nodes of an expression tree, links them to their children and refills them from
 * stored entries. The children are kept as two lists, objects and ids, and add_child weeds out
 * repeats in either one on its own. restore_node fills the id list only, so the objects have to be
 * linked by add_child afterwards, which then finds the ids listed and appends just the objects.
 */
#include "myregex/Node.h"

#include <algorithm>

#include "myregex/regex_error.h"
#include "myregex/uuid1.h"

Node::Node(ojson ndata, std::string ntype) : Node(newUuid1(), std::move(ndata), std::move(ntype)) {}

Node::Node(std::string id, ojson ndata, std::string ntype)
    : node_id(std::move(id)), node_data(std::move(ndata)), node_type(std::move(ntype)) {}

void Node::add_node_pram(const std::string& k, ojson v) { node_params[k] = std::move(v); }

// A set is built from its list on the first call that finds 16 entries there, so the 17th child is
// the first one looked up by hash. From then on the insert into the set and the push to the list
// must go together, or the repeat check goes wrong. Two different nodes with the same id give two
// objects but one id.
void Node::add_child(Node* child) {
    if (!childNodes_ && children_nodes.size() >= kLinear)
        childNodes_ = std::make_unique<std::unordered_set<const Node*>>(children_nodes.begin(), children_nodes.end());
    if (!childIds_ && children_ids.size() >= kLinear)
        childIds_ = std::make_unique<std::unordered_set<std::string>>(children_ids.begin(), children_ids.end());
    bool newNode = childNodes_ ? childNodes_->insert(child).second
                               : std::find(children_nodes.begin(), children_nodes.end(), child) == children_nodes.end();
    if (newNode) children_nodes.push_back(child);
    bool newId = childIds_ ? childIds_->insert(child->node_id).second
                           : std::find(children_ids.begin(), children_ids.end(), child->node_id) == children_ids.end();
    if (newId) children_ids.push_back(child->node_id);
}

void Node::restore_node(const ojson& the_dict) {
    if (!the_dict.is_object()) throw RegexError("a node entry is not an object: " + the_dict.dump(-1, ' ', false, ojson::error_handler_t::replace));
    auto member = [&](const char* name) -> const ojson* {
        auto it = the_dict.find(name);
        return it == the_dict.end() ? nullptr : &*it;
    };
    const ojson* id = member("node_id");
    const ojson* data = member("node_data");
    const ojson* type = member("node_type");
    const ojson* params = member("node_params");
    const ojson* children = member("children_ids");
    if (id && !id->is_string()) throw RegexError("the node_id of a node entry is not text");
    if (type && !type->is_string()) throw RegexError("the node_type of a node entry is not text");
    if (params && !params->is_object()) throw RegexError("the node_params of a node entry is not an object");
    if (children) {
        if (!children->is_array()) throw RegexError("the children_ids of a node entry is not a list");
        for (const ojson& c : *children)
            if (!c.is_string()) throw RegexError("the children_ids of a node entry hold a value that is not text");
    }
    // The checks above come before the first assignment, so a bad entry leaves the node as it was.
    if (id) node_id = id->get<std::string>();
    if (data) node_data = *data;
    if (type) node_type = type->get<std::string>();
    if (params) node_params = *params;
    if (children) {
        children_ids.clear();
        for (const ojson& c : *children) children_ids.push_back(c.get<std::string>());
        // The set describes the old ids; dropped here, it is rebuilt from the new list once
        // add_child needs it.
        childIds_.reset();
    }
}

// A UUID is drawn only when nid is absent.
RegexNode::RegexNode(RegexNodeArgs args)
    : Node(args.nid ? std::move(*args.nid) : newUuid1(), std::move(args.ndata), std::move(args.ntype)) {}
