// SPDX-License-Identifier: MIT
#include "common/ExclusionMatcher.h"

#include <algorithm>
#include <map>

namespace {

unsigned char Upper(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

} // namespace

TExclusionMatcher::TExclusionMatcher(const std::vector<std::string>& patterns)
{
    // The trie first, with ordered children, then flattened breadth-first so that every state's
    // failure target is numbered before it.
    std::vector<std::map<unsigned char, std::uint32_t>> trie(1);
    std::vector<bool> ends(1, false);
    for (const std::string& p : patterns) {
        std::uint32_t s = 0;
        for (char ch : p) {
            const auto c = static_cast<unsigned char>(ch);
            auto it = trie[s].find(c);
            if (it == trie[s].end()) {
                const auto next = static_cast<std::uint32_t>(trie.size());
                trie[s].emplace(c, next);
                trie.emplace_back();
                ends.push_back(false);
                s = next;
            } else {
                s = it->second;
            }
        }
        ends[s] = true;
    }

    std::vector<std::uint32_t> order{0}; // trie ids, breadth-first
    std::vector<TState> number(trie.size(), 0);
    for (std::size_t i = 0; i < order.size(); ++i)
        for (const auto& [c, child] : trie[order[i]]) {
            number[child] = static_cast<TState>(order.size());
            order.push_back(child);
        }
    FNodes.resize(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        TNode& n = FNodes[i];
        n.FFirstEdge = static_cast<std::uint32_t>(FEdges.size());
        n.FEdgeCount = static_cast<std::uint32_t>(trie[order[i]].size());
        n.FMatch = ends[order[i]];
        for (const auto& [c, child] : trie[order[i]])
            FEdges.push_back({c, number[child]});
    }

    for (int c = 0; c < 256; ++c)
        FRootNext[c] = Child(0, static_cast<unsigned char>(c));
    // Breadth-first, a state's failure target is shallower and already complete.
    for (std::size_t i = 0; i < FNodes.size(); ++i) {
        const TNode& n = FNodes[i];
        for (std::uint32_t e = n.FFirstEdge; e < n.FFirstEdge + n.FEdgeCount; ++e) {
            const TState child = FEdges[e].FTarget;
            FNodes[child].FFail = i == 0 ? 0 : Step(n.FFail, FEdges[e].FByte);
            FNodes[child].FMatch = FNodes[child].FMatch || FNodes[FNodes[child].FFail].FMatch;
        }
    }
}

TExclusionMatcher::TState TExclusionMatcher::Child(TState state, unsigned char byte) const
{
    const TNode& n = FNodes[state];
    const TEdge* first = FEdges.data() + n.FFirstEdge;
    const TEdge* last = first + n.FEdgeCount;
    const TEdge* e = std::lower_bound(first, last, byte,
                                      [](const TEdge& a, unsigned char b) { return a.FByte < b; });
    return e != last && e->FByte == byte ? e->FTarget : 0;
}

TExclusionMatcher::TState TExclusionMatcher::Step(TState state, unsigned char byte) const
{
    while (state != 0) {
        if (const TState next = Child(state, byte); next != 0)
            return next;
        state = FNodes[state].FFail;
    }
    return FRootNext[byte];
}

bool TExclusionMatcher::Feed(TState& state, std::string_view bytes) const
{
    TState s = state;
    bool found = FNodes[s].FMatch;
    for (char ch : bytes) {
        s = Step(s, Upper(static_cast<unsigned char>(ch)));
        found = found || FNodes[s].FMatch;
    }
    state = s;
    return found;
}
