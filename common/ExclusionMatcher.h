// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// All exclusion patterns at once: an automaton over path bytes that finds whether any pattern
// occurs in a path. A walk keeps one state per level (the state after the folder's path with its
// trailing "/"), so testing a sub-folder costs the length of its own name, whatever the number
// of patterns. Plain C++: the scan's readers use it too. Built once, then read-only: any number
// of threads may match at the same time.
class TExclusionMatcher
{
public:
    using TState = std::uint32_t;

    // `patterns` are the bytes to find, taken as they are: a path is upper-cased before it is
    // searched, so a pattern with a lower-case letter never matches. An empty one matches all.
    explicit TExclusionMatcher(const std::vector<std::string>& patterns);

    // The state before any byte of a path.
    static constexpr TState KStart = 0;

    // Feeds `bytes`, ASCII letters upper-cased, from `state`; true as soon as a pattern ends
    // inside them (or already ended at `state`). `state` is left after the last byte fed.
    bool Feed(TState& state, std::string_view bytes) const;

    // Whether a pattern occurs in `bytes` (upper-cased as Feed does).
    bool Matches(std::string_view bytes) const
    {
        TState state = KStart;
        return Feed(state, bytes);
    }

private:
    struct TNode
    {
        std::uint32_t FFirstEdge = 0; // edges [FFirstEdge, FFirstEdge + FEdgeCount) in FEdges
        std::uint32_t FEdgeCount = 0;
        TState FFail = 0;
        bool FMatch = false; // a pattern ends here or at a state on its failure chain
    };
    struct TEdge
    {
        unsigned char FByte;
        TState FTarget;
    };

    TState Step(TState state, unsigned char byte) const;
    TState Child(TState state, unsigned char byte) const;

    std::vector<TNode> FNodes;
    std::vector<TEdge> FEdges; // sorted by byte within each node
    TState FRootNext[256];     // the start state's moves, dense: most bytes fall back to it
};
