// The chains of a drawing: each arrow of the drawing is one relation from a
// source box id to a target box id, and the map gathers the box ids into
// chains, each an ordered run of ids along the arrows. The graph reader makes
// one pattern group per chain, in the map's order.
//
// Diagnostic lines (the prints and the loop guard's line) go to the stream the
// map was given, standard output by default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iostream>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// One link of a chain.
class SLinkNode {
public:
    explicit SLinkNode(std::optional<std::string> node_id = std::nullopt) : node_id(std::move(node_id)) {}

    std::optional<std::string> node_id;  // the box this link stands for
    SLinkNode* nextval = nullptr;        // the next link, none at the tail
};

// One chain; it owns its links. Links never move once made, so the raw links
// stay valid while the chain grows (also while it is walked and appended to at
// once, as a merge of a chain into itself does).
class SLinkedList {
public:
    // Without an id the chain gets a fresh version-1 UUID.
    explicit SLinkedList(std::optional<std::string> list_id = std::nullopt);
    SLinkedList(SLinkedList&&) = default;
    SLinkedList& operator=(SLinkedList&&) = default;

    std::string list_id;
    // One entry per link ever added, in the order of adding (a link put in
    // front still adds its id at the end): for membership tests only.
    std::vector<std::string> allNodesId;
    SLinkNode* head_node = nullptr;
    SLinkNode* tail_node = nullptr;

    // Starts the chain with one link (on a chain that has links already, it
    // appends, as AtEnding does).
    void NewList(const std::string& newdata);
    // A new link behind the tail (on an empty chain: the first link).
    void AtEnding(const std::string& newdata);
    // A new link before the head (on an empty chain: the first link).
    void AtBegining(const std::string& newdata);
    bool IsInList(const std::string& node_id) const;
    // False on an empty chain.
    bool IsTheHead(const std::string& node_id) const;
    bool IsTheTail(const std::string& node_id) const;
    // Every link's id, one line each, head to tail.
    void listprint(std::ostream& out = std::cout) const;

private:
    friend class SlinkedMap;
    SLinkNode* makeLink(const std::string& newdata);

    std::deque<SLinkNode> links_;
    std::uint64_t order_ = 0;  // the map's number for the chain: later chains have larger ones
    // allNodesId as a set, once the chain is long enough to need one
    std::unique_ptr<std::unordered_set<std::string>> members_;
};

// The chains of one drawing, in insertion order; it owns them.
class SlinkedMap {
public:
    explicit SlinkedMap(std::ostream& out = std::cout) : out_(&out) {}
    SlinkedMap(const SlinkedMap&) = delete;
    SlinkedMap& operator=(const SlinkedMap&) = delete;

    // The chains in map order: a new chain goes to the end, removing one keeps
    // the order of the others.
    std::list<SLinkedList> nodeMap;

    // A new chain of the two ids, source first, at the end of the map.
    void AddNewList(const std::string& source_node_id, const std::string& target_node_id);
    // Records the arrow source -> target: extends a chain that ends with the
    // source or starts with the target, joins two chains when both hold, or
    // starts a new chain.
    void AppendRelation(const std::string& source_node_id, const std::string& target_node_id);
    // Appends copies of the target chain's links to the source chain and
    // removes the target chain. A chain merged into itself would grow without
    // end: after twice as many appended links as the map held, the loop line
    // is printed and false is answered (the links appended so far stay).
    // Throws RegexError for an id that names no chain (nothing changes), and
    // when the map would hold more than regexlimits::kMaxLinks links.
    bool mergeTwoList(const std::string& source_list_id, const std::string& target_list_id);
    // The id of the first chain, in map order, that holds node_id anywhere.
    std::optional<std::string> getListID_by_NodeID(const std::string& node_id) const;
    // allNodesId of every chain, in map order.
    std::vector<std::vector<std::string>> getAllNodes() const;
    void mapprint(std::ostream& out) const;
    void mapprint() const { mapprint(*out_); }

private:
    SLinkedList* find(const std::string& list_id);
    // Once the map holds more than kLooked chains, the chains by the id of
    // their first (or last) link, kept up to date by every change the map
    // makes, so that an arrow finds the chains it extends without a look
    // through all of them.
    static constexpr std::size_t kLooked = 16;
    using Ends = std::unordered_map<std::string, std::vector<SLinkedList*>>;
    void note(Ends& ends, const std::optional<std::string>& id, SLinkedList* chain);
    void forget(Ends& ends, const std::optional<std::string>& id, const SLinkedList* chain);
    // The last chain in map order whose head (or tail) is id.
    SLinkedList* lastWithEnd(const Ends& ends, const std::string& id, bool head);

    std::ostream* out_;
    std::unordered_map<std::string, std::list<SLinkedList>::iterator> index_;
    Ends heads_, tails_;
    bool indexed_ = false;
    std::uint64_t chainsMade_ = 0;
};
