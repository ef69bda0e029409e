/*
 * Gathers arrows into chains and joins chains whose ends meet. An arrow enters at AppendRelation,
 * which looks for a chain ending with its source and one starting with its target, then extends
 * one, merges two or starts a new one. nodeMap owns the chains, index_ finds them by list id, and
 * heads_ and tails_ hold raw pointers to them by end id. Code that moves an end or removes a chain
 * must call forget before the change, and note afterwards if the chain stays, or a later arrow
 * would meet a stale id or a freed chain.
 */
#include "myregex/map_linked_list.h"

#include <algorithm>

#include "myregex/regex_error.h"
#include "myregex/regex_limits.h"
#include "myregex/uuid1.h"

SLinkedList::SLinkedList(std::optional<std::string> id) : list_id(id ? std::move(*id) : newUuid1()) {}

// Stores the link and records its id, but leaves nextval, head_node and tail_node to the caller. A
// deque keeps pointers to older links valid when it grows at the back.
SLinkNode* SLinkedList::makeLink(const std::string& newdata) {
    links_.emplace_back(newdata);
    allNodesId.push_back(newdata);
    // The set is built from the whole vector when the 33rd id arrives and then grows along with
    // it, so IsInList answers the same from either.
    if (members_) members_->insert(newdata);
    else if (allNodesId.size() > 32) members_ = std::make_unique<std::unordered_set<std::string>>(allNodesId.begin(), allNodesId.end());
    return &links_.back();
}

void SLinkedList::NewList(const std::string& newdata) {
    // NewList and AtEnding hand over to each other, which stops after one hop because head_node
    // and tail_node are set together.
    if (head_node) {
        AtEnding(newdata);
        return;
    }
    SLinkNode* link = makeLink(newdata);
    head_node = link;
    tail_node = link;
}

void SLinkedList::AtEnding(const std::string& newdata) {
    if (!tail_node) {
        NewList(newdata);
        return;
    }
    SLinkNode* link = makeLink(newdata);
    tail_node->nextval = link;
    tail_node = link;
}

void SLinkedList::AtBegining(const std::string& newdata) {
    if (!head_node) {
        NewList(newdata);
        return;
    }
    SLinkNode* link = makeLink(newdata);
    link->nextval = head_node;
    head_node = link;
}

bool SLinkedList::IsInList(const std::string& node_id) const {
    if (members_) return members_->count(node_id) > 0;
    return std::find(allNodesId.begin(), allNodesId.end(), node_id) != allNodesId.end();
}

bool SLinkedList::IsTheHead(const std::string& node_id) const {
    // A link without an id equals no string, not even the empty one.
    return head_node && head_node->node_id == node_id;
}

bool SLinkedList::IsTheTail(const std::string& node_id) const {
    return tail_node && tail_node->node_id == node_id;
}

void SLinkedList::listprint(std::ostream& out) const {
    for (const SLinkNode* link = head_node; link; link = link->nextval) out << link->node_id.value_or("None") << '\n';
}

SLinkedList* SlinkedMap::find(const std::string& list_id) {
    auto it = index_.find(list_id);
    return it == index_.end() ? nullptr : &*it->second;
}

namespace {

const std::optional<std::string>& endId(const SLinkNode* link) {
    // The result is a reference, so the missing id has to be an object that outlives the call.
    static const std::optional<std::string> none;
    return link ? link->node_id : none;
}

}  // namespace

// Does nothing until indexed_ is set; AddNewList then notes the existing chains in one go.
void SlinkedMap::note(Ends& ends, const std::optional<std::string>& id, SLinkedList* chain) {
    if (id && indexed_) ends[*id].push_back(chain);
}

void SlinkedMap::forget(Ends& ends, const std::optional<std::string>& id, const SLinkedList* chain) {
    if (!id || !indexed_) return;
    auto it = ends.find(*id);
    if (it == ends.end()) return;
    std::erase(it->second, chain);
    if (it->second.empty()) ends.erase(it);
}

// Before the index exists, a forward scan leaves the last match. Later a bucket need not follow
// map order, since a chain noted again goes to its back, so the largest order_ decides. Both ways
// agree because order_ grows along nodeMap.
SLinkedList* SlinkedMap::lastWithEnd(const Ends& ends, const std::string& id, bool head) {
    if (!indexed_) {
        SLinkedList* last = nullptr;
        for (SLinkedList& chain : nodeMap)
            if (head ? chain.IsTheHead(id) : chain.IsTheTail(id)) last = &chain;
        return last;
    }
    auto it = ends.find(id);
    if (it == ends.end()) return nullptr;
    SLinkedList* last = nullptr;
    for (SLinkedList* chain : it->second)
        if (!last || chain->order_ > last->order_) last = chain;
    return last;
}

void SlinkedMap::AddNewList(const std::string& source_node_id, const std::string& target_node_id) {
    nodeMap.emplace_back();
    auto it = std::prev(nodeMap.end());
    // A fresh UUID never repeats, but keep the index one entry per chain.
    if (!index_.emplace(it->list_id, it).second) {
        nodeMap.pop_back();
        throw RegexError("two chains drew the same id " + it->list_id);
    }
    it->order_ = ++chainsMade_;
    it->NewList(source_node_id);
    it->AtEnding(target_node_id);
    // The 17th chain switches the index on, and it stays on when merges shrink the map. The loop
    // covers the new chain too, hence the return before the two calls below.
    if (!indexed_ && nodeMap.size() > kLooked) {
        // from here on, the chains' ends by id
        indexed_ = true;
        for (SLinkedList& chain : nodeMap) {
            note(heads_, endId(chain.head_node), &chain);
            note(tails_, endId(chain.tail_node), &chain);
        }
        return;
    }
    note(heads_, endId(it->head_node), &*it);
    note(tails_, endId(it->tail_node), &*it);
}

void SlinkedMap::AppendRelation(const std::string& source_node_id, const std::string& target_node_id) {
    // Ends alone decide here. A second arrow from a to b finds no tail a and no head b in the
    // chain a, b, so it starts another chain a, b; an arrow from b to c then extends that later
    // one.
    SLinkedList* tailChain = lastWithEnd(tails_, source_node_id, false);  // the last chain that ends with the source
    SLinkedList* headChain = lastWithEnd(heads_, target_node_id, true);   // the last chain that starts with the target
    if (tailChain && headChain) {
        // The chains to join are looked up by membership, which need not be the
        // two chains found above (a box inside one chain and at the end of
        // another joins the first chain that holds it).
        std::optional<std::string> sourceList = getListID_by_NodeID(source_node_id);
        std::optional<std::string> targetList = getListID_by_NodeID(target_node_id);
        // Both ids have a value, since source and target were just found at chain ends.
        mergeTwoList(*sourceList, *targetList);
    } else if (tailChain) {
        forget(tails_, endId(tailChain->tail_node), tailChain);
        tailChain->AtEnding(target_node_id);
        note(tails_, endId(tailChain->tail_node), tailChain);
    } else if (headChain) {
        forget(heads_, endId(headChain->head_node), headChain);
        headChain->AtBegining(source_node_id);
        note(heads_, endId(headChain->head_node), headChain);
    } else {
        AddNewList(source_node_id, target_node_id);
    }
}

bool SlinkedMap::mergeTwoList(const std::string& source_list_id, const std::string& target_list_id) {
    SLinkedList* target = find(target_list_id);
    if (!target) throw RegexError("no chain with the id " + target_list_id);
    SLinkedList* source = find(source_list_id);
    if (!source) throw RegexError("no chain with the id " + source_list_id);

    std::size_t n = 0;
    for (const SLinkedList& chain : nodeMap) n += chain.allNodesId.size();

    // The source's ends move as links are appended, however the appending ends.
    struct Renote {
        SlinkedMap& map;
        SLinkedList* chain;
        Renote(SlinkedMap& m, SLinkedList* c) : map(m), chain(c) {
            map.forget(map.heads_, endId(chain->head_node), chain);
            map.forget(map.tails_, endId(chain->tail_node), chain);
        }
        ~Renote() {
            if (!chain) return;  // merged away
            map.note(map.heads_, endId(chain->head_node), chain);
            map.note(map.tails_, endId(chain->tail_node), chain);
        }
    } renote(*this, source);

    std::size_t walked = 0;
    for (const SLinkNode* link = target->head_node; link;) {
        // n + walked is the number of links the map holds at this moment, so the limit is tested
        // before the next copy is made.
        if (n + walked >= regexlimits::kMaxLinks)
            throw RegexError("the arrows of the drawing make more than " + std::to_string(regexlimits::kMaxLinks) +
                             " links (loops of arrows copy their chains)");
        source->AtEnding(link->node_id.value_or(std::string()));
        link = link->nextval;
        ++walked;
        // With the single chain a, b, an arrow from b to a merges it into itself: n is 2, the
        // guard trips at walked 5 and seven links remain, unless the link limit is met first. Two
        // different chains never trip it, as the target has at most n links.
        if (walked > 2 * n) {
            *out_ << "mergeTwoList出现回路，不做操作。" << '\n';
            return false;
        }
    }
    // The destructor of renote runs after the erase below, so it must not follow a pointer to an
    // erased source. A self-merge gets this far just when the chain has no links.
    if (target == source) renote.chain = nullptr;
    // The ends are read from the target's links, so this has to precede the erase.
    forget(heads_, endId(target->head_node), target);
    forget(tails_, endId(target->tail_node), target);
    auto it = index_.find(target_list_id);
    nodeMap.erase(it->second);
    index_.erase(it);
    return true;
}

std::optional<std::string> SlinkedMap::getListID_by_NodeID(const std::string& node_id) const {
    // Searches from the front, while lastWithEnd picks the last match, so the two can name
    // different chains for one id.
    for (const SLinkedList& chain : nodeMap)
        if (chain.IsInList(node_id)) return chain.list_id;
    return std::nullopt;
}

std::vector<std::vector<std::string>> SlinkedMap::getAllNodes() const {
    std::vector<std::vector<std::string>> all;
    all.reserve(nodeMap.size());
    for (const SLinkedList& chain : nodeMap) all.push_back(chain.allNodesId);
    return all;
}

void SlinkedMap::mapprint(std::ostream& out) const {
    for (const SLinkedList& chain : nodeMap) {
        out << "list_id " << chain.list_id << '\n';
        chain.listprint(out);
    }
}
