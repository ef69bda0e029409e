// Expression nodes, the walk that writes a tree as expression text, and the
// tree's storage (node lists in memory and in files) and nested display.
#include <filesystem>

#include "regex_fixture.h"

namespace {

using rxtest::failureOf;

// Tests the written form only: 36 characters, lower-case hex digits, hyphens at 8, 13, 18 and 23,
// and the version digit '1' at index 14. The size is tested first, so that index 14 is known to
// exist.
bool isUuid1(const std::string& id) {
    if (id.size() != 36 || id[14] != '1') return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        // One comparison refuses both mistakes: a hyphen in a digit's place and a digit in a
        // hyphen's place.
        if (hyphen != (id[i] == '-')) return false;
        // The cast matters because the character tests are undefined for a negative char, which a
        // byte above 127 can be.
        if (!hyphen && !std::isxdigit(static_cast<unsigned char>(id[i]))) return false;
        if (std::isupper(static_cast<unsigned char>(id[i]))) return false;
    }
    return true;
}

TEST(Nodes, IdentifiersAndChildren) {
    Node a, b;
    EXPECT_TRUE(isUuid1(a.node_id)) << a.node_id;
    EXPECT_NE(a.node_id, b.node_id);
    EXPECT_EQ(a.node_type, "MNode");
    EXPECT_TRUE(a.node_data.is_null());

    // An id that is passed in is kept even when it is empty; an id is drawn only when none is
    // given.
    RegexNode given(std::string(""), nullptr);
    EXPECT_EQ(given.node_id, "");
    RegexNode drawn;
    EXPECT_TRUE(isUuid1(drawn.node_id));
    EXPECT_FALSE(given.parent_id || drawn.parent_id);

    // the same child twice: once in each list
    a.add_child(&b);
    a.add_child(&b);
    EXPECT_EQ(a.children_nodes.size(), 1u);
    EXPECT_EQ(a.children_ids, std::vector<std::string>{b.node_id});
    // two node objects with one id: both nodes, the id once
    RegexNode twin1(std::string("t"), nullptr), twin2(std::string("t"), nullptr);
    Node p;
    p.add_child(&twin1);
    p.add_child(&twin2);
    EXPECT_EQ(p.children_nodes.size(), 2u);
    EXPECT_EQ(p.children_ids, std::vector<std::string>{"t"});
    // an id listed by a restore: the node only
    Node r;
    // A restore fills the list of ids and leaves the list of nodes empty. Adding twin1 afterwards
    // finds its id "t" already listed, so the nodes go from 0 to 1 while the ids stay at 2.
    r.restore_node({{"children_ids", {"t", "u"}}});
    EXPECT_EQ(r.children_ids, (std::vector<std::string>{"t", "u"}));
    EXPECT_TRUE(r.children_nodes.empty());
    r.add_child(&twin1);
    EXPECT_EQ(r.children_nodes.size(), 1u);
    EXPECT_EQ(r.children_ids.size(), 2u);
}

TEST(Nodes, ParametersAndRestore) {
    Node n;
    // Setting "a" again replaces its value but keeps its first place, so the dump gives a before
    // b. That order matters because the walk writes parameters in it.
    n.add_node_pram("a", 1);
    n.add_node_pram("b", 3);
    n.add_node_pram("a", 2);
    EXPECT_EQ(n.node_params.dump(), R"({"a":2,"b":3})");

    Node m(std::string("Caret"));
    const std::string id = m.node_id;
    // A restore touches only the members it is given: the id changes, the unknown "other" is
    // passed over and node_data keeps "Caret".
    m.restore_node({{"node_id", "x"}, {"other", 1}});
    EXPECT_EQ(m.node_id, "x");
    EXPECT_EQ(m.node_data, "Caret");
    // The ids of children are read from "children_ids" alone, so a list under "children_nodes"
    // leaves children_ids empty.
    m.restore_node({{"children_nodes", {"z"}}, {"parent_id", "p"}});
    EXPECT_EQ(m.node_id, "x");
    EXPECT_TRUE(m.children_ids.empty());
    // a wrong kind of value changes nothing and says which member
    EXPECT_NE(failureOf([&] { m.restore_node({{"node_id", "y"}, {"children_ids", "ab"}}); }).find("children_ids"),
              std::string::npos);
    // The valid "y" stands before the faulty member, yet the id is still "x": a restore has to
    // check its whole entry before it assigns anything.
    EXPECT_EQ(m.node_id, "x");
    EXPECT_NE(id, "x");
}

// A tree built by hand: root, and each child list given as node pointers.
struct HandTree {
    // Owns the nodes. Parents hold plain pointers to their children, so this object must outlive
    // any use of the tree. The unique_ptr keeps each node's address fixed while the vector grows.
    std::vector<std::unique_ptr<Node>> nodes;
    Node* make(ojson data, const char* type = "MNode") {
        nodes.push_back(std::make_unique<Node>(std::move(data), type));
        return nodes.back().get();
    }
    Node* text(const std::string& t) { return make(t, "String"); }
};

TEST(Walk, ShapesOfTheExpressionText) {
    HandTree h;
    // Builds one named node. Children and parameters are added in the order given, and the
    // expected texts depend on it, as in Repeat(X(),n=3,s='x').
    auto call = [&](const char* name, std::vector<Node*> children, ojson params = ojson::object()) {
        Node* n = h.make(name);
        for (Node* c : children) n->add_child(c);
        for (auto& [k, v] : params.items()) n->add_node_pram(k, v);
        return n;
    };
    // The parameter "empty" supplies the brackets of a node without children: with it the text is
    // Caret(), without it just the bare name, as for Any. Each call makes a new node.
    auto caret = [&] { return call("Caret", {}, {{"empty", "()"}}); };
    struct Case {
        Node* tree;
        const char* text;
    } cases[] = {
        {call("Any", {}), "Any"},
        {call("Pattern", {}), "Pattern"},
        {caret(), "Caret()"},
        {call("Group", {h.text("a"), h.text("b")}, {{"empty", "()"}}), "Group('a','b',)"},
        {call("Repeat", {call("X", {}, {{"empty", "()"}})}, {{"n", 3}, {"s", "x"}}), "Repeat(X(),n=3,s='x')"},
        {call("R", {}, {{"n", true}}), "R(n=True)"},
        {call("R", {}, {{"n", nullptr}, {"f", 2.5}, {"l", {1, "it's"}}, {"d", {{"k", 1e16}}}}),
         R"(R(n=None,f=2.5,l=[1, "it's"],d={'k': 1e+16}))"},
        {h.text(""), "''"},
        {call("Any", {call("Pattern", {h.text("a")}), call("Pattern", {h.text("b")})}), "Any(Pattern('a'),Pattern('b'))"},
        // a quote stays literal text, a backslash sequence keeps its meaning
        {h.text("it's \\n \\' end\\"), R"('it\'s \n \' end\\')"},
        {h.text(std::string("line\nbreak\r\0nul", 15)), R"('line\nbreak\r\x00nul')"},
        {call("Seq", {}, {{"start", "'"}, {"end", "z"}}), R"(Seq(start='\'',end='z'))"},
    };
    for (const Case& c : cases) {
        // A tree object gathers the text of its walks, so each case needs a new one or it would
        // also see the earlier cases' text.
        Nodes_Tree t;
        EXPECT_EQ(t.pre_travel_generate_expression(c.tree).value_or("<none>"), c.text);
    }
    // nothing walked: no text, nothing changes; walking twice appends twice
    Nodes_Tree t;
    EXPECT_FALSE(t.pre_travel_generate_expression(nullptr).has_value());
    Node* c = caret();
    t.pre_travel_generate_expression(c);
    // The second walk returns all the text gathered so far, not only what it added.
    EXPECT_EQ(*t.pre_travel_generate_expression(c), "Caret()Caret()");
}

TEST(Walk, NamesThatAreNotNamesFailInsteadOfAddingConstructs) {
    HandTree h;
    struct Case {
        Node* tree;
        const char* message;
    } cases[] = {
        {[&] {
             // A text node must be a leaf. If its text were written as a name in front of its
             // child, "Caret(),X" would read as two constructs, Caret() and X('a').
             Node* n = h.text("Caret(),X");
             n->add_child(h.text("a"));
             return n;
         }(),
         "holds other boxes"},
        {[&] {
             Node* n = h.make("Repeat");
             // Written out unchecked, this single parameter would read min=5,max=1, which is two
             // parameters.
             n->add_node_pram("min=5,max", 1);
             return n;
         }(),
         "parameter name 'min=5,max'"},
        {h.make(nullptr), "has no class name"},
        {h.make(nullptr, "String"), "has no text"},
    };
    for (const Case& c : cases) {
        Nodes_Tree t;
        EXPECT_NE(failureOf([&] { t.pre_travel_generate_expression(c.tree); }).find(c.message), std::string::npos)
            << c.message;
    }
}

TEST(Walk, CyclesDeepNestingAndRepeatedSharingFailBeforeTheWalk) {
    HandTree h;
    // a cycle
    Node* a = h.make("Group");
    Node* b = h.make("Group");
    a->add_child(b);
    b->add_child(a);
    Nodes_Tree t;
    // The cycle is found before any text is written, which is why the_expression is still empty on
    // the next line. Walking first would never end.
    EXPECT_NE(failureOf([&] { t.pre_travel_generate_expression(a); }).find("contain each other"), std::string::npos);
    EXPECT_EQ(t.the_expression, "");
    // 256 levels below the top are fine, 257 are not
    Node* top = h.make("Any");
    Node* at = top;
    // The comma expression adds a Group and then steps down to it. After 256 rounds `at` is the
    // Group 256 levels below the top, so the text added next lies at level 257.
    for (int i = 0; i < 256; ++i) at = (at->add_child(h.make("Group")), at->children_nodes.back());
    at->add_child(h.text("x"));
    EXPECT_NE(failureOf([&] { Nodes_Tree().pre_travel_generate_expression(top); }).find("deeper than 256"), std::string::npos);
    // Starting one node lower takes one level off: the text is now exactly 256 below the start and
    // passes.
    EXPECT_NO_THROW(Nodes_Tree().pre_travel_generate_expression(top->children_nodes[0]));
    // shared nodes inside shared nodes: 2^40 visits
    Node* shared = h.text("x");
    // Each round puts a new Pattern over two Groups that both hold the previous result, which
    // doubles the visits. The 40 rounds make only 121 nodes, 80 levels deep, so the depth limit
    // does not apply and the limit on visits has to catch it.
    for (int i = 0; i < 40; ++i) {
        Node* up = h.make("Pattern");
        up->add_child(h.make("Group"));
        up->add_child(h.make("Group"));
        up->children_nodes[0]->add_child(shared);
        up->children_nodes[1]->add_child(shared);
        shared = up;
    }
    EXPECT_NE(failureOf([&] { Nodes_Tree().pre_travel_generate_expression(shared); }).find("visit more than"),
              std::string::npos);
}

// Gives each test a fresh copy of one small tree and a temporary folder for its files. The tests
// may change the nodes freely, because SetUp builds them anew.
class Storage : public testing::Test {
protected:
    // Any > Pattern > (Caret, 'ab', Dollar)
    void SetUp() override {
        any = h.make("Any");
        pattern = h.make("Pattern");
        caret = h.make("Caret");
        caret->add_node_pram("empty", "()");
        ab = h.text("ab");
        dollar = h.make("Dollar");
        dollar->add_node_pram("empty", "()");
        any->add_child(pattern);
        // The order of this list is the order of the children, and so of the parts in the rendered
        // text.
        for (Node* n : {caret, ab, dollar}) pattern->add_child(n);
    }
    // Parents come before their children and the root comes first, because a restore renders from
    // the first entry. Tests also rely on the positions: the text node is entry 3.
    std::vector<const Node*> all() const { return {any, pattern, caret, ab, dollar}; }

    HandTree h;
    Node *any, *pattern, *caret, *ab, *dollar;
    testutil::TempDir dir;
};

TEST_F(Storage, SaveAndRestoreRenderTheSameText) {
    const std::string text = "Any(Pattern(Caret(),'ab',Dollar()))";
    Nodes_Tree saver;
    ojson list = saver.save_nodes_to_file(all());
    ASSERT_EQ(list.size(), 5u);
    // Comparing the dump rather than the values also fixes the order of the members and shows that
    // empty parameters and children are still written.
    EXPECT_EQ(list[3].dump(), R"({"node_id":")" + ab->node_id + R"(","node_data":"ab","node_type":"String","node_params":{},"children_ids":[]})");
    EXPECT_EQ(Nodes_Tree().restore_nodes_from_file(list), text);

    const std::string file = dir.file("tree.json");
    saver.save_nodes_to_file(all(), true, file);
    // With the flag set the nodes come from the file, so the empty list passed here does not
    // matter.
    EXPECT_EQ(Nodes_Tree().restore_nodes_from_file(ojson::array(), true, file), text);
    // the file is the interpreter's json.dumps(indent=4, ensure_ascii=False)
    py::object json = py::module_::import("json");
    // Python reads the file and writes it again in the wanted format. The two texts are equal only
    // if the file already had that format, down to spaces and line breaks.
    py::object loaded = json.attr("loads")(py::str(testutil::readFile(file)));
    EXPECT_EQ(testutil::readFile(file),
              json.attr("dumps")(loaded, py::arg("indent") = 4, py::arg("ensure_ascii") = false).cast<std::string>());

    // restoring twice appends; an empty list renders nothing
    Nodes_Tree twice;
    twice.restore_nodes_from_file(list);
    EXPECT_EQ(twice.restore_nodes_from_file(list), text + text);
    EXPECT_EQ(Nodes_Tree().restore_nodes_from_file(ojson::array()), "");
}

TEST_F(Storage, FilesAreWrittenOnlyWhenAskedAndUtf8) {
    const std::string file = dir.file("t.json");
    // An empty list is still written when asked for, so the file exists and holds "[]".
    EXPECT_EQ(Nodes_Tree().save_nodes_to_file({}, true, file), ojson::array());
    EXPECT_EQ(testutil::readFile(file), "[]");
    // The file is removed so that the check for its absence below says something about the two
    // calls made with the flag off.
    std::filesystem::remove(file);
    EXPECT_EQ(Nodes_Tree().save_nodes_to_file(all(), false, file).size(), 5u);
    Nodes_Tree().show_nested_nodes_tree(any, false, file);
    EXPECT_FALSE(std::filesystem::exists(file));

    ab->node_data = "中文😀";
    Nodes_Tree().save_nodes_to_file(all(), true, file);
    EXPECT_NE(testutil::readFile(file).find("\"node_data\": \"中文😀\""), std::string::npos);
    EXPECT_EQ(Nodes_Tree().restore_nodes_from_file(ojson::array(), true, file), "Any(Pattern(Caret(),'中文😀',Dollar()))");
    // no folder: the file error
    EXPECT_THROW(Nodes_Tree().save_nodes_to_file(all(), true, dir.file("no/such/t.json")), RegexError);
    EXPECT_THROW(Nodes_Tree().restore_nodes_from_file(ojson::array(), true, dir.file("missing.json")), RegexError);
}

TEST_F(Storage, RestoreCases) {
    ojson list = Nodes_Tree().save_nodes_to_file(all());
    // a later entry with a known id replaces the earlier node
    ojson replaced = list;
    // Pattern still lists the old id, so the new node takes over Caret's place as the first child
    // and X() appears there.
    replaced.push_back({{"node_id", caret->node_id}, {"node_data", "X"}, {"node_params", {{"empty", "()"}}}});
    EXPECT_EQ(Nodes_Tree().restore_nodes_from_file(replaced), "Any(Pattern(X(),'ab',Dollar()))");
    // the first entry's id repeated: the root is no longer linked
    ojson rootless = list;
    // The repeated entry brings no children_ids. The result is therefore the bare name, although
    // the first entry lists Pattern as its child.
    rootless.push_back({{"node_id", any->node_id}, {"node_data", "Any"}});
    EXPECT_EQ(Nodes_Tree().restore_nodes_from_file(rootless), "Any");

    struct Bad {
        const char* what;
        ojson list;
        const char* message;
    } bad[] = {
        {"not a list", ojson::object(), "JSON array"},
        {"an entry that is no object", ojson::array({1}), "not an object"},
        {"a child no entry has", ojson::array({{{"node_id", "r"}, {"node_data", "Any"}, {"children_ids", {"gone"}}}}),
         "no node entry has the id gone"},
        {"a cycle", ojson::array({{{"node_id", "r"}, {"node_data", "Any"}, {"children_ids", {"g"}}},
                                  {{"node_id", "g"}, {"node_data", "Group"}, {"children_ids", {"r"}}}}),
         "contain each other"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        EXPECT_NE(failureOf([&] { Nodes_Tree().restore_nodes_from_file(b.list); }).find(b.message), std::string::npos);
    }
    // a nested display's file is no node list
    const std::string file = dir.file("nested.json");
    Nodes_Tree().show_nested_nodes_tree(any, true, file);
    // The display's file holds an object with the key "Any1" at its top, while a restore accepts
    // only an array of entries.
    EXPECT_THROW(Nodes_Tree().restore_nodes_from_file(ojson::array(), true, file), RegexError);
}

TEST_F(Storage, NestedDisplay) {
    Nodes_Tree t;
    ojson shown = t.show_nested_nodes_tree(any);
    EXPECT_EQ(t.count, 5);
    std::vector<std::string> keys;
    const ojson* at = &shown;
    // A key is the node's data followed by its number in the walk, counted from 1 with parents
    // before children: Any1, Pattern2, Caret3, ab4, Dollar5.
    for (const char* key : {"Any1", "Pattern2"}) {
        ASSERT_TRUE(at->contains(key)) << key;
        at = &(*at)[key];
        keys.push_back(key);
    }
    // Children sit beside the node's own five members, after them and in child order, and not in a
    // list of their own.
    std::vector<std::string> members;
    for (auto& [k, v] : at->items()) members.push_back(k);
    EXPECT_EQ(members, (std::vector<std::string>{"node_id", "node_data", "node_type", "node_params", "children_ids", "Caret3",
                                                 "ab4", "Dollar5"}));

    Node single(std::string("Any"));
    EXPECT_EQ(t.show_nested_nodes_tree(&single).size(), 1u);
    // The count and tree_dict start afresh with each display, so the same tree object numbers this
    // node 1 again after having reached 5.
    EXPECT_EQ(t.count, 1);
    EXPECT_EQ(t.tree_dict["Any1"].size(), 5u);

    // a node under two parents is shown under both
    Node top(std::string("Any")), g1(std::string("Group")), g2(std::string("Group")), x(std::string("X"));
    top.add_child(&g1);
    top.add_child(&g2);
    g1.add_child(&x);
    g2.add_child(&x);
    ojson two = t.show_nested_nodes_tree(&top);
    // Numbers go to visits, not to nodes: Any1, Group2, X3, Group4, X5. The one node x therefore
    // appears under two different keys.
    EXPECT_TRUE(two["Any1"]["Group2"].contains("X3"));
    EXPECT_TRUE(two["Any1"]["Group4"].contains("X5"));

    // a later sibling whose key is taken adds its children to the member found
    Node root(std::string("R"));
    std::vector<std::unique_ptr<Node>> kids;
    for (int i = 0; i < 10; ++i) kids.push_back(std::make_unique<Node>(i == 0 ? std::string("A1") : std::string("B")));
    kids.push_back(std::make_unique<Node>(std::string("A")));
    Node grandchild(std::string("G"));
    kids.back()->add_child(&grandchild);
    for (auto& k : kids) root.add_child(k.get());
    ojson clash = t.show_nested_nodes_tree(&root);
    // R1, A12 (the child A1 numbered 2), B3 ... B11, then A numbered 12: its key is taken
    EXPECT_TRUE(clash["R1"]["A12"].contains("G13")) << clash.dump();
    // The root has eleven children but only ten child keys: A12, shared by two of them, and B3 to
    // B11. With the root's own five members that makes 15.
    EXPECT_EQ(clash["R1"].size(), 5u + 1u + 9u);

    // a node without text in node_data cannot be shown
    Node nameless;
    Node holder(std::string("Any"));
    holder.add_child(&nameless);
    EXPECT_THROW(t.show_nested_nodes_tree(&holder), RegexError);
}

}  // namespace
