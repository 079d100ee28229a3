// SPDX-License-Identifier: MIT
#include "common/ExclusionMatcher.h"

#include <algorithm>
#include <utility>

namespace {

unsigned char Upper(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

} // namespace

TExclusionMatcher::TExclusionMatcher(const std::vector<std::string>& patterns)
{
    std::string bytes;
    std::vector<std::uint32_t> ends;
    ends.reserve(patterns.size());
    for (const std::string& p : patterns) {
        bytes += p;
        ends.push_back(static_cast<std::uint32_t>(bytes.size()));
    }
    Build(bytes, ends);
}

TExclusionMatcher::TExclusionMatcher(std::string_view bytes, const std::vector<std::uint32_t>& ends)
{
    Build(bytes, ends);
}

void TExclusionMatcher::Build(std::string_view bytes, const std::vector<std::uint32_t>& ends)
{
    // The trie is made a level at a time, never by pointers: each state of a level stands for
    // the run of patterns (in `active`) that share its bytes so far. Sorting a run by its next
    // byte splits it into the next level's states. Only two levels of runs exist at once. Each
    // pattern carries its next eight bytes, so that the bytes, laid out in the list's order, are
    // read once per eight levels and not at every level in a random order.
    struct TActive
    {
        std::uint64_t FWindow; // the pattern's bytes from the level on, first in the low byte
        std::uint32_t FAt;     // where its bytes go on
        std::uint32_t FLeft;   // how many are left
    };
    std::vector<TActive> active(ends.size());
    for (std::size_t i = 0; i < ends.size(); ++i) {
        const std::uint32_t start = i == 0 ? 0u : ends[i - 1];
        active[i] = {0, start, ends[i] - start};
    }
    const auto refill = [&bytes](TActive& a) {
        unsigned char window[8] = {};
        std::copy_n(bytes.data() + a.FAt, std::min<std::uint32_t>(a.FLeft, 8), window);
        a.FWindow = 0;
        for (int i = 7; i >= 0; --i)
            a.FWindow = (a.FWindow << 8) | window[i];
    };
    const auto byteOf = [](const TActive& a) {
        return static_cast<unsigned char>(a.FWindow);
    };
    struct TRun
    {
        std::uint32_t FFrom;
        std::uint32_t FTo;
    };
    std::vector<TRun> level{{0, static_cast<std::uint32_t>(active.size())}};
    std::vector<TRun> next;
    // At most a state per byte: room for all of them at once, so that no table is copied as it
    // grows (the room no state takes is never touched, and so costs no memory).
    FByte.reserve(bytes.size() + 1);
    FFail.reserve(bytes.size() + 1);
    FChildCount.reserve(bytes.size() + 1);
    FByte.push_back(0);
    FFail.push_back(0);
    for (std::uint32_t depth = 0; !level.empty(); ++depth) {
        next.clear();
        const auto firstState = static_cast<std::uint32_t>(FByte.size() - level.size());
        for (std::size_t k = 0; k < level.size(); ++k) {
            const auto childrenFrom = FByte.size();
            const TRun run = level[k];
            const auto from = active.begin() + run.FFrom;
            const auto to = active.begin() + run.FTo;
            // A pattern that ends here makes this state a match: anything longer below it
            // can only match where this one already has, so the state gets no children.
            if (std::any_of(from, to, [](const TActive& a) { return a.FLeft == 0; })) {
                FFail[firstState + k] |= KMatchBit;
                FChildCount.push_back(0);
                continue;
            }
            if (depth % 8 == 0)
                std::for_each(from, to, refill);
            // Runs share their next byte more often than not (a common start of many paths).
            const auto byByte = [&](const TActive& a, const TActive& b) {
                return byteOf(a) < byteOf(b);
            };
            if (!std::is_sorted(from, to, byByte))
                std::sort(from, to, byByte);
            for (std::uint32_t at = run.FFrom; at < run.FTo;) {
                const unsigned char byte = byteOf(active[at]);
                std::uint32_t end = at + 1;
                while (end < run.FTo && byteOf(active[end]) == byte)
                    ++end;
                FByte.push_back(byte);
                FFail.push_back(0);
                next.push_back({at, end});
                at = end;
            }
            const auto children = FByte.size() - childrenFrom;
            FChildCount.push_back(static_cast<unsigned char>(children));
            if (children == 256)
                FFull.push_back(firstState + static_cast<std::uint32_t>(k));
            for (auto a = from; a != to; ++a) {
                a->FWindow >>= 8;
                ++a->FAt;
                --a->FLeft;
            }
        }
        std::swap(level, next);
    }
    std::vector<TActive>().swap(active);
    std::vector<TRun>().swap(level);
    std::vector<TRun>().swap(next);

    const auto states = static_cast<std::uint32_t>(FByte.size());
    FBlockFirstChild.reserve(states / KBlock + 1);
    std::uint32_t firstChild = 1;
    for (std::uint32_t s = 0; s < states; ++s) {
        if (s % KBlock == 0)
            FBlockFirstChild.push_back(firstChild);
        firstChild += ChildCount(s);
    }

    for (int c = 0; c < 256; ++c)
        FRootNext[c] = Child(0, static_cast<unsigned char>(c));
    // Breadth-first, a state's failure target is shallower and already complete.
    firstChild = 1;
    for (std::uint32_t s = 0; s < states; ++s) {
        const TState fail = FFail[s] & ~KMatchBit;
        const std::uint32_t children = firstChild;
        firstChild += ChildCount(s);
        for (std::uint32_t child = children; child < firstChild; ++child) {
            const TState target = s == 0 ? 0 : Step(fail, FByte[child]);
            FFail[child] = (FFail[child] & KMatchBit) | target | (FFail[target] & KMatchBit);
        }
    }
}

std::uint32_t TExclusionMatcher::ChildCount(TState state) const
{
    const unsigned count = FChildCount[state];
    if (count != 0 || FFull.empty())
        return count;
    return std::binary_search(FFull.begin(), FFull.end(), state) ? 256 : 0;
}

std::uint32_t TExclusionMatcher::FirstChild(TState state) const
{
    const TState block = state - state % KBlock;
    std::uint32_t first = FBlockFirstChild[state / KBlock];
    for (TState s = block; s < state; ++s)
        first += FChildCount[s];
    if (!FFull.empty())
        first +=
            256 * static_cast<std::uint32_t>(std::lower_bound(FFull.begin(), FFull.end(), state) -
                                             std::lower_bound(FFull.begin(), FFull.end(), block));
    return first;
}

TExclusionMatcher::TState TExclusionMatcher::Child(TState state, unsigned char byte) const
{
    const auto first = FByte.begin() + FirstChild(state);
    const auto last = first + ChildCount(state);
    const auto e = std::lower_bound(first, last, byte);
    return e != last && *e == byte ? static_cast<TState>(e - FByte.begin()) : 0;
}

TExclusionMatcher::TState TExclusionMatcher::Step(TState state, unsigned char byte) const
{
    while (state != 0) {
        if (const TState next = Child(state, byte); next != 0)
            return next;
        state = FFail[state] & ~KMatchBit;
    }
    return FRootNext[byte];
}

bool TExclusionMatcher::Feed(TState& state, std::string_view bytes) const
{
    TState s = state;
    bool found = IsMatch(s);
    for (char ch : bytes) {
        if (found)
            break; // the state past a match is never asked for again: its folder is excluded
        s = Step(s, Upper(static_cast<unsigned char>(ch)));
        found = IsMatch(s);
    }
    state = s;
    return found;
}
