// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Patterns laid end to end, as the matcher takes them: pattern i ends at FEnds[i] and starts
// where the one before it ended (at 0 for the first). A long list costs a byte per byte and four
// per pattern, not a string each.
struct TPatternBytes
{
    std::string FBytes;
    std::vector<std::uint32_t> FEnds;

    void Append(std::string_view pattern)
    {
        FBytes.append(pattern);
        FEnds.push_back(static_cast<std::uint32_t>(FBytes.size()));
    }
    std::size_t Count() const { return FEnds.size(); }
    std::string_view At(std::size_t i) const
    {
        const std::uint32_t start = i == 0 ? 0 : FEnds[i - 1];
        return std::string_view(FBytes).substr(start, FEnds[i] - start);
    }
};

// All exclusion patterns at once: an automaton over path bytes that finds whether any pattern
// occurs in a path. A walk keeps one state per level (the state after the folder's path with its
// trailing "/"), so testing a sub-folder costs the length of its own name, whatever the number
// of patterns. Built in time and memory linear in the patterns' bytes (some six bytes per
// byte at most), so a list of any size the store accepts can be used. Plain C++: the scan's
// readers use it too. Built once, then read-only: any number of threads may match at once.
class TExclusionMatcher
{
public:
    using TState = std::uint32_t;

    // `patterns` are the bytes to find, taken as they are: a path is upper-cased before it is
    // searched, so a pattern with a lower-case letter never matches. An empty one matches all.
    explicit TExclusionMatcher(const std::vector<std::string>& patterns);
    // The same for patterns laid end to end in `bytes`: pattern i ends at ends[i], and starts
    // where the one before it ended (at 0 for the first).
    TExclusionMatcher(std::string_view bytes, const std::vector<std::uint32_t>& ends);
    explicit TExclusionMatcher(const TPatternBytes& patterns)
        : TExclusionMatcher(patterns.FBytes, patterns.FEnds)
    {
    }

    // The state before any byte of a path.
    static constexpr TState KStart = 0;

    // Feeds `bytes`, ASCII letters upper-cased, from `state`; true as soon as a pattern ends
    // inside them (or already ended at `state`). `state` is left after the last byte fed, or at
    // the first match: from there every further feed matches at once.
    bool Feed(TState& state, std::string_view bytes) const;

    // Whether a pattern occurs in `bytes` (upper-cased as Feed does).
    bool Matches(std::string_view bytes) const
    {
        TState state = KStart;
        return Feed(state, bytes);
    }

    // The automaton's states, for a look at its size.
    std::size_t StateCount() const { return FByte.size(); }

private:
    static constexpr std::uint32_t KMatchBit = 0x80000000u;

    void Build(std::string_view bytes, const std::vector<std::uint32_t>& ends);
    TState Step(TState state, unsigned char byte) const;
    TState Child(TState state, unsigned char byte) const;
    bool IsMatch(TState state) const { return (FFail[state] & KMatchBit) != 0; }

    // States are numbered breadth-first, so the children of each state are consecutive and in
    // byte order, following those of the states before it. Only a count is kept per state (a
    // match has none, as a pattern past it could match only where it does), the first child
    // only per block of states: six bytes a state in all, not nine.
    static constexpr std::uint32_t KBlock = 16;
    std::uint32_t ChildCount(TState state) const;
    std::uint32_t FirstChild(TState state) const;
    std::vector<unsigned char> FChildCount;      // 256 children are kept as 0, and in FFull
    std::vector<std::uint32_t> FFull;            // the states with 256 children, in order
    std::vector<std::uint32_t> FBlockFirstChild; // the first child of state KBlock * i
    std::vector<std::uint32_t> FFail; // the failure target; KMatchBit: a pattern ends here
    std::vector<unsigned char> FByte; // the byte that leads into the state
    TState FRootNext[256] = {};       // the start state's moves, dense: most bytes fall back
};
