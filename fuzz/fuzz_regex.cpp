// libFuzzer target of the regex builder. The first byte of an input chooses
// the road, the rest is the road's input:
//   0  graph JSON -> expression text -> pattern
//   1  expression text -> pattern (and its code and sample)
//   2  a node list -> restored tree -> expression text
//   3  a request body -> the local service's answer to POST /get_regex
// Any failure but a RegexError, a pattern or answer that is not UTF-8, and an
// answer that is not {result, value} is a finding.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "myregex/Nodes_Tree.h"
#include "myregex/Nodes_Tree_Antv.h"
#include "myregex/crocs_regex.h"
#include "myregex/regex_error.h"
#include "myregex/regex_json.h"
#include "myregex/regex_server.h"
#include "myutil/utf8.h"

namespace {

void check(bool holds) {
    if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int road = data[0] % 4;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        switch (road) {
            case 0: {
                std::ostringstream lines;
                Nodes_Tree_Antv tree(lines);
                std::string expression = tree.create_exp_from_regex_image_data(regexjson::parse(input));
                check(utf8::valid(expression));
                check(utf8::valid(Nodes_Expression_to_Regex(expression).mkregex()));
                break;
            }
            case 1: {
                Nodes_Expression_to_Regex x(input);
                check(utf8::valid(x.mkcode()));
                check(utf8::valid(x.hits()));
                check(utf8::valid(x.mkregex()));
                break;
            }
            case 2: {
                Nodes_Tree tree;
                check(utf8::valid(tree.restore_nodes_from_file(regexjson::parse(input))));
                break;
            }
            default: {
                std::string lines;
                nlohmann::ordered_json answer = RegexServer::get_regex("{}", input, lines);
                check(answer.size() == 2 && answer.begin().key() == "result");
                check(answer["result"] == "ok" || answer["result"] == "bad");
                check(utf8::valid(answer["value"].get<std::string>()) || answer["result"] == "bad");
                regexjson::dumpLine(answer);
            }
        }
    } catch (const RegexError&) {
        // a refused input: what it must end in
    }
    return 0;
}
