#include "mycore/similarity.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "myutil/cancel.h"

namespace similarity {
namespace {

// Characters are renumbered densely (0..alphabet-1) so that per-character
// tables are plain arrays.
using Id = std::uint32_t;

struct Occurrences {
    Id id;
    std::uint32_t begin, end;  // range of Prepared::pos: the positions of id in b, ascending
};

// The second text (b) of a comparison, prepared once: what SequenceMatcher
// keeps for its b (b2j without the popular characters, and the full counts).
struct Prepared {
    std::vector<Id> seq;
    std::vector<std::pair<Id, std::uint32_t>> counts;  // every distinct character and its count
    std::vector<Occurrences> b2j;                      // distinct characters that are not popular
    std::vector<std::uint32_t> pos;
};

Prepared prepare(std::vector<Id> seq, std::vector<std::uint32_t>& countScratch) {
    Prepared p;
    p.seq = std::move(seq);
    const std::size_t n = p.seq.size();
    // Distinct characters in order of first occurrence, with counts.
    for (Id c : p.seq) {
        if (countScratch[c]++ == 0) p.counts.emplace_back(c, 0);
    }
    for (auto& [c, k] : p.counts) k = countScratch[c];
    const bool autojunk = n >= 200;
    const std::uint32_t ntest = static_cast<std::uint32_t>(n / 100 + 1);
    // Positions grouped by character.
    std::uint32_t total = 0;
    for (auto& [c, k] : p.counts) {
        if (autojunk && k > ntest) {
            countScratch[c] = 0;
            continue;  // popular: never starts a block
        }
        p.b2j.push_back({c, total, total});
        countScratch[c] = static_cast<std::uint32_t>(p.b2j.size());  // entry + 1
        total += k;
    }
    p.pos.resize(total);
    for (std::size_t j = 0; j < n; ++j) {
        std::uint32_t e = countScratch[p.seq[j]];
        if (e) p.pos[p.b2j[e - 1].end++] = static_cast<std::uint32_t>(j);
    }
    for (auto& [c, k] : p.counts) countScratch[c] = 0;
    return p;
}

// Per-thread working memory.
struct Scratch {
    std::vector<std::uint32_t> slot;  // per character: its b2j entry + 1 in the current b, 0 none
    std::vector<std::uint32_t> cntA;  // per character: its count in the current a
    std::array<std::vector<std::uint32_t>, 2> len, stamp;  // j2len of two consecutive rows
    std::uint32_t clock = 0;
    std::vector<std::array<std::uint32_t, 4>> stack;
    std::vector<double> bound;

    Scratch(std::size_t alphabet, std::size_t maxB) : slot(alphabet, 0), cntA(alphabet, 0) {
        for (int p = 0; p < 2; ++p) {
            len[p].assign(maxB + 1, 0);
            stamp[p].assign(maxB + 1, 0);
        }
    }
};

struct Block {
    std::uint32_t i, j, k;
};

// SequenceMatcher.find_longest_match(alo, ahi, blo, bhi), slots already set for b.
Block findLongest(const Id* a, const Prepared& b, Scratch& s, std::uint32_t alo, std::uint32_t ahi,
                  std::uint32_t blo, std::uint32_t bhi) {
    std::uint32_t besti = alo, bestj = blo, bestsize = 0;
    if (s.clock > 0xFFFFFFF0u - (ahi - alo)) {  // stamps would wrap: start again from clean tables
        for (int p = 0; p < 2; ++p) std::fill(s.stamp[p].begin(), s.stamp[p].end(), 0);
        s.clock = 0;
    }
    ++s.clock;  // a row stamp no entry carries: the first row sees no previous row
    for (std::uint32_t i = alo; i < ahi; ++i) {
        const std::uint32_t st = ++s.clock;
        const std::uint32_t e = s.slot[a[i]];
        if (!e) continue;
        const int cur = st & 1, prev = cur ^ 1;
        const std::uint32_t* p = b.pos.data() + b.b2j[e - 1].begin;
        const std::uint32_t* pe = b.pos.data() + b.b2j[e - 1].end;
        if (blo) p = std::lower_bound(p, pe, blo);
        std::uint32_t* curLen = s.len[cur].data();
        std::uint32_t* curStamp = s.stamp[cur].data();
        const std::uint32_t* prevLen = s.len[prev].data();
        const std::uint32_t* prevStamp = s.stamp[prev].data();
        for (; p < pe; ++p) {
            const std::uint32_t j = *p;
            if (j >= bhi) break;
            const std::uint32_t k = (j > 0 && prevStamp[j - 1] == st - 1) ? prevLen[j - 1] + 1 : 1;
            curLen[j] = k;
            curStamp[j] = st;
            if (k > bestsize) {
                besti = i - k + 1;
                bestj = j - k + 1;
                bestsize = k;
            }
        }
    }
    // Extend over equal characters (popular ones included) on both sides.
    const Id* bs = b.seq.data();
    while (besti > alo && bestj > blo && a[besti - 1] == bs[bestj - 1]) {
        --besti;
        --bestj;
        ++bestsize;
    }
    while (besti + bestsize < ahi && bestj + bestsize < bhi && a[besti + bestsize] == bs[bestj + bestsize])
        ++bestsize;
    return {besti, bestj, bestsize};
}

// The sum of the sizes of get_matching_blocks().
std::size_t matched(const std::vector<Id>& a, const Prepared& b, Scratch& s) {
    for (std::size_t e = 0; e < b.b2j.size(); ++e) s.slot[b.b2j[e].id] = static_cast<std::uint32_t>(e + 1);
    std::size_t total = 0;
    s.stack.clear();
    s.stack.push_back({0, static_cast<std::uint32_t>(a.size()), 0, static_cast<std::uint32_t>(b.seq.size())});
    while (!s.stack.empty()) {
        const auto [alo, ahi, blo, bhi] = s.stack.back();
        s.stack.pop_back();
        const Block x = findLongest(a.data(), b, s, alo, ahi, blo, bhi);
        if (x.k) {
            total += x.k;
            if (alo < x.i && blo < x.j) s.stack.push_back({alo, x.i, blo, x.j});
            if (x.i + x.k < ahi && x.j + x.k < bhi) s.stack.push_back({x.i + x.k, ahi, x.j + x.k, bhi});
        }
    }
    for (const auto& e : b.b2j) s.slot[e.id] = 0;
    return total;
}

// _calculate_ratio
inline double ratioOf(std::size_t matches, std::size_t length) {
    return length ? 2.0 * static_cast<double>(matches) / static_cast<double>(length) : 1.0;
}

class Alphabet {
public:
    std::vector<Id> ids(const std::u32string& text) {
        std::vector<Id> out;
        out.reserve(text.size());
        for (char32_t c : text) {
            auto [it, added] = map_.try_emplace(c, static_cast<Id>(map_.size()));
            out.push_back(it->second);
        }
        return out;
    }
    std::size_t size() const { return map_.size(); }

private:
    std::unordered_map<char32_t, Id> map_;
};

constexpr std::size_t kSeeds = 4;

// The best candidate for one text that no candidate equals.
Best bestFor(const std::vector<Id>& a, const std::vector<Prepared>& cands, Scratch& s) {
    const std::size_t la = a.size();
    const std::size_t n = cands.size();
    for (Id c : a) ++s.cntA[c];

    // Upper bound of every candidate (quick_ratio: the multiset intersection),
    // and the few with the highest bounds (earliest first among equals).
    s.bound.resize(n);
    std::array<std::size_t, kSeeds> seed{};
    std::size_t seeds = 0;
    for (std::size_t u = 0; u < n; ++u) {
        const Prepared& b = cands[u];
        std::size_t inter = 0;
        for (const auto& [c, k] : b.counts) inter += std::min(s.cntA[c], k);
        const double ub = ratioOf(inter, la + b.seq.size());
        s.bound[u] = ub;
        if (seeds < kSeeds || ub > s.bound[seed[seeds - 1]]) {
            std::size_t at = seeds < kSeeds ? seeds++ : kSeeds - 1;
            while (at > 0 && s.bound[seed[at - 1]] < ub) {
                seed[at] = seed[at - 1];
                --at;
            }
            seed[at] = u;
        }
    }
    for (Id c : a) s.cntA[c] = 0;

    // The winner is the greatest ratio, the earliest candidate among equals:
    // candidates may be visited in any order under that rule.
    Best best{0, -1.0};
    bool haveBest = false;
    auto consider = [&](std::size_t u) {
        const double r = ratioOf(matched(a, cands[u], s), la + cands[u].seq.size());
        if (!haveBest || r > best.ratio || (r == best.ratio && u < best.index)) {
            best = {u, r};
            haveBest = true;
        }
    };
    for (std::size_t q = 0; q < seeds; ++q) consider(seed[q]);
    for (std::size_t u = 0; u < n; ++u) {
        const double ub = s.bound[u];
        if (ub < best.ratio || (ub == best.ratio && u > best.index)) continue;  // cannot win
        if (std::find(seed.begin(), seed.begin() + seeds, u) != seed.begin() + seeds) continue;
        consider(u);
    }
    return best;
}

}  // namespace

std::size_t matchedCount(const std::u32string& a, const std::u32string& b) {
    Alphabet abc;
    std::vector<Id> ia = abc.ids(a), ib = abc.ids(b);
    std::vector<std::uint32_t> counts(abc.size(), 0);
    Prepared pb = prepare(std::move(ib), counts);
    Scratch s(abc.size(), pb.seq.size());
    return matched(ia, pb, s);
}

double ratio(const std::u32string& a, const std::u32string& b) {
    return ratioOf(matchedCount(a, b), a.size() + b.size());
}

std::vector<Best> bestMatches(const std::vector<std::u32string>& texts, const std::vector<std::u32string>& candidates,
                              unsigned threads) {
    std::vector<Best> out(texts.size());
    if (texts.empty()) return out;
    if (candidates.empty()) throw std::invalid_argument("no candidates to compare with");
    for (const auto& t : texts)
        if (t.size() >= 0xFFFF0000u) throw std::length_error("text too long to compare");
    for (const auto& t : candidates)
        if (t.size() >= 0xFFFF0000u) throw std::length_error("text too long to compare");

    // A repeated candidate can never beat its first occurrence: keep the first.
    Alphabet abc;
    std::unordered_map<std::u32string, std::size_t> firstCandidate;  // text -> unique index
    std::vector<std::size_t> original;                               // unique index -> list position
    std::vector<std::vector<Id>> candIds;
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        if (firstCandidate.try_emplace(candidates[c], original.size()).second) {
            original.push_back(c);
            candIds.push_back(abc.ids(candidates[c]));
        }
    }
    // Equal texts get equal answers: compute each text once. A text equal to a
    // candidate scores 1 against it (and only against equal ones): its first
    // occurrence wins at once.
    std::unordered_map<std::u32string, std::size_t> firstText;  // text -> job
    std::vector<std::size_t> jobOf(texts.size());
    std::vector<std::vector<Id>> jobIds;
    std::vector<Best> jobBest;
    std::vector<std::size_t> pending;  // jobs that need the comparison
    for (std::size_t t = 0; t < texts.size(); ++t) {
        auto [it, added] = firstText.try_emplace(texts[t], jobIds.size());
        jobOf[t] = it->second;
        if (!added) continue;
        auto hit = firstCandidate.find(texts[t]);
        if (hit != firstCandidate.end()) {
            jobBest.push_back({original[hit->second], 1.0});
            jobIds.emplace_back();
        } else {
            jobBest.push_back({});
            jobIds.push_back(abc.ids(texts[t]));
            pending.push_back(jobIds.size() - 1);
        }
    }

    std::vector<Prepared> cands;
    cands.reserve(candIds.size());
    std::size_t maxB = 0;
    {
        std::vector<std::uint32_t> counts(abc.size(), 0);
        for (auto& ids : candIds) {
            cands.push_back(prepare(std::move(ids), counts));
            maxB = std::max(maxB, cands.back().seq.size());
        }
    }

    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, pending.size()));
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto work = [&] {
        try {
            Scratch s(abc.size(), maxB);
            for (std::size_t q; (q = next.fetch_add(1)) < pending.size();) {
                cancel::check();  // the user's stop, between two texts
                const std::size_t job = pending[q];
                Best b = bestFor(jobIds[job], cands, s);
                jobBest[job] = {original[b.index], b.ratio};
            }
        } catch (...) {
            std::lock_guard<std::mutex> g(failureLock);
            if (!failure) failure = std::current_exception();
            next = pending.size();
        }
    };
    if (threads <= 1) {
        work();
    } else {
        std::vector<std::thread> pool;
        pool.reserve(threads);
        for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
        for (auto& t : pool) t.join();
    }
    if (failure) std::rethrow_exception(failure);

    for (std::size_t t = 0; t < texts.size(); ++t) out[t] = jobBest[jobOf[t]];
    return out;
}

}  // namespace similarity
