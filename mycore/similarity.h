// Text similarity: the gestalt-matching ratio of the interpreter's
// difflib.SequenceMatcher(None, a, b).ratio(), computed natively on code
// points, with the same results to the last bit:
//   - "popular" characters of b: when len(b) >= 200, those occurring more than
//     len(b) / 100 + 1 times never start a block (they only extend one);
//   - the longest block is the earliest in a, then the earliest in b;
//   - ratio = 2.0 * matched / (len(a) + len(b)), 1.0 for two empty texts.
//
// bestMatches maps many texts onto a list of candidates: for each text the
// first candidate (in list order) with the greatest ratio. Upper bounds of the
// ratio (length bound, multiset intersection) skip candidates that cannot win;
// they never change the choice or its ratio. Texts are spread over threads; the
// result does not depend on the thread count.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace similarity {

// Number of characters matched by SequenceMatcher's matching blocks.
std::size_t matchedCount(const std::u32string& a, const std::u32string& b);

// SequenceMatcher(None, a, b).ratio()
double ratio(const std::u32string& a, const std::u32string& b);

struct Best {
    std::size_t index = 0;  // position in the candidate list
    double ratio = 0.0;
};

// For each text: the first candidate with the greatest ratio(text, candidate).
// candidates must not be empty unless texts is. threads 0: one per core.
// A stop asked for (cancel::requested) ends the work between two texts with
// cancel::Stopped.
std::vector<Best> bestMatches(const std::vector<std::u32string>& texts,
                              const std::vector<std::u32string>& candidates, unsigned threads = 0);

}  // namespace similarity
