// The chains of arrows: how edges extend, join and merge chains, the loop
// guard, and the bound on links that loops of arrows would otherwise blow up.
#include <chrono>

#include "regex_fixture.h"

namespace {

using Chain = std::vector<std::string>;

Chain walk(const SLinkedList& chain) {
    Chain ids;
    for (const SLinkNode* l = chain.head_node; l; l = l->nextval) ids.push_back(*l->node_id);
    return ids;
}

std::vector<Chain> chainsOf(const SlinkedMap& map) {
    std::vector<Chain> out;
    for (const SLinkedList& c : map.nodeMap) out.push_back(walk(c));
    return out;
}

struct ChainCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> edges;
    std::vector<Chain> chains;  // head to tail, in map order
    std::string printed;        // the diagnostic lines
};

TEST(Chains, EdgesGatherIntoChains) {
    const std::string loopLine = "mergeTwoList出现回路，不做操作。\n";
    const std::vector<ChainCase> cases = {
        {"first edge starts a chain", {{"a", "b"}}, {{"a", "b"}}, ""},
        {"an edge from the tail extends", {{"a", "b"}, {"b", "c"}}, {{"a", "b", "c"}}, ""},
        {"an edge to the head puts in front", {{"a", "b"}, {"c", "a"}}, {{"c", "a", "b"}}, ""},
        {"other chains stay", {{"a", "b"}, {"c", "d"}, {"b", "e"}}, {{"a", "b", "e"}, {"c", "d"}}, ""},
        {"tail to head merges into the source chain", {{"a", "b"}, {"c", "d"}, {"d", "a"}}, {{"c", "d", "a", "b"}}, ""},
        {"a long chain merges without the loop line",
         {{"a", "b"}, {"c", "d"}, {"d", "e"}, {"e", "f"}, {"f", "g"}, {"b", "c"}},
         {{"a", "b", "c", "d", "e", "f", "g"}},
         ""},
        {"closing a loop copies until the guard", {{"a", "b"}, {"b", "c"}, {"c", "a"}},
         {{"a", "b", "c", "a", "b", "c", "a", "b", "c", "a"}}, loopLine},
        {"the later of two chains ending alike extends", {{"a", "c"}, {"b", "c"}, {"c", "d"}}, {{"a", "c"}, {"b", "c", "d"}}, ""},
        {"the merge goes by membership, not by the tail",
         {{"x", "s"}, {"s", "y"}, {"z", "s"}, {"h", "i"}, {"s", "h"}},
         {{"x", "s", "y", "h", "i"}, {"z", "s"}},
         ""},
    };
    // Each case alone, and again behind twenty chains of their own (a map of
    // many chains finds the chain ends by id rather than by a look through
    // all of them; the loop guard counts every link, so its case stays alone).
    for (int fillers : {0, 20}) {
        for (const ChainCase& c : cases) {
            if (fillers && !c.printed.empty()) continue;
            SCOPED_TRACE(std::string(c.name) + (fillers ? ", behind many chains" : ""));
            std::ostringstream out;
            SlinkedMap map(out);
            std::vector<Chain> expected;
            for (int i = 0; i < fillers; ++i) {
                map.AppendRelation("f" + std::to_string(i), "g" + std::to_string(i));
                expected.push_back({"f" + std::to_string(i), "g" + std::to_string(i)});
            }
            for (const auto& [s, t] : c.edges) map.AppendRelation(s, t);
            expected.insert(expected.end(), c.chains.begin(), c.chains.end());
            EXPECT_EQ(chainsOf(map), expected);
            EXPECT_EQ(out.str(), c.printed);
        }
    }
}

TEST(Chains, IdsAndPrintedForm) {
    std::ostringstream out;
    SlinkedMap map(out);
    map.AppendRelation("a", "b");
    const SLinkedList& chain = map.nodeMap.front();
    ASSERT_EQ(chain.list_id.size(), 36u);
    EXPECT_EQ(chain.list_id[14], '1') << "a time-based UUID: " << chain.list_id;
    EXPECT_EQ(chain.allNodesId, (Chain{"a", "b"}));
    std::ostringstream printed;
    map.mapprint(printed);
    EXPECT_EQ(printed.str(), "list_id " + chain.list_id + "\na\nb\n");

    // a link put in front adds its id at the end of the id list
    map.AppendRelation("c", "a");
    EXPECT_EQ(map.nodeMap.front().allNodesId, (Chain{"a", "b", "c"}));

    // an id in no chain
    EXPECT_FALSE(map.getListID_by_NodeID("q").has_value());
    for (const SLinkedList& c : map.nodeMap) EXPECT_FALSE(c.IsInList("q"));
}

TEST(Chains, MergeOfAChainIntoItselfAnswersFalse) {
    std::ostringstream out;
    SlinkedMap map(out);
    map.AppendRelation("a", "b");
    const std::string id = map.nodeMap.front().list_id;
    EXPECT_FALSE(map.mergeTwoList(id, id));
    EXPECT_EQ(out.str(), "mergeTwoList出现回路，不做操作。\n");
    EXPECT_EQ(map.nodeMap.size(), 1u);
    // an id that names no chain changes nothing
    EXPECT_THROW(map.mergeTwoList(id, "nope"), RegexError);
    EXPECT_THROW(map.mergeTwoList("nope", id), RegexError);
    EXPECT_EQ(map.nodeMap.front().allNodesId.size(), 7u);
}

// Every loop closed copies all links the map holds twice over, so a handful of
// loops would need more memory than there is: the map stops with a failure.
TEST(Chains, ManyLoopsEndInAFailureNotInMemoryExhaustion) {
    std::ostringstream out;
    SlinkedMap map(out);
    auto started = std::chrono::steady_clock::now();
    std::string message = rxtest::failureOf([&] {
        for (int loop = 0; loop < 60; ++loop) {
            std::string a = "a" + std::to_string(loop), b = "b" + std::to_string(loop), c = "c" + std::to_string(loop);
            map.AppendRelation(a, b);
            map.AppendRelation(b, c);
            map.AppendRelation(c, a);
        }
    });
    EXPECT_NE(message.find("more than 100000 links"), std::string::npos) << message;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

}  // namespace
