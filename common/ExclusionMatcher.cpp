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
    const auto startOf = [&ends](std::uint32_t i) {
        return i == 0 ? 0u : ends[i - 1];
    };
    // The trie is made a level at a time, never by pointers: each state of a level stands for
    // the run of patterns (in `order`) that share its bytes so far. Sorting a run by its next
    // byte splits it into the next level's states. Only two levels of runs exist at once.
    std::vector<std::uint32_t> order(ends.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    struct TRun
    {
        std::uint32_t FFrom;
        std::uint32_t FTo;
    };
    std::vector<TRun> level{{0, static_cast<std::uint32_t>(order.size())}};
    std::vector<TRun> next;
    FByte.push_back(0);
    FFail.push_back(0);
    for (std::uint32_t depth = 0; !level.empty(); ++depth) {
        next.clear();
        const auto firstState = static_cast<std::uint32_t>(FByte.size() - level.size());
        for (std::size_t k = 0; k < level.size(); ++k) {
            FFirstChild.push_back(static_cast<std::uint32_t>(FByte.size()));
            const TRun run = level[k];
            const auto lengthOf = [&](std::uint32_t p) {
                return ends[p] - startOf(p);
            };
            // A pattern that ends here makes this state a match: anything longer below it
            // can only match where this one already has, so the state gets no children.
            const bool ends = std::any_of(order.begin() + run.FFrom, order.begin() + run.FTo,
                                          [&](std::uint32_t p) { return lengthOf(p) == depth; });
            if (ends) {
                FFail[firstState + k] |= KMatchBit;
                continue;
            }
            const auto byteOf = [&](std::uint32_t p) {
                return static_cast<unsigned char>(bytes[startOf(p) + depth]);
            };
            std::sort(order.begin() + run.FFrom, order.begin() + run.FTo,
                      [&](std::uint32_t a, std::uint32_t b) { return byteOf(a) < byteOf(b); });
            for (std::uint32_t at = run.FFrom; at < run.FTo;) {
                std::uint32_t end = at + 1;
                while (end < run.FTo && byteOf(order[end]) == byteOf(order[at]))
                    ++end;
                FByte.push_back(byteOf(order[at]));
                FFail.push_back(0);
                next.push_back({at, end});
                at = end;
            }
        }
        std::swap(level, next);
    }
    FFirstChild.push_back(static_cast<std::uint32_t>(FByte.size()));
    std::vector<std::uint32_t>().swap(order);
    std::vector<TRun>().swap(level);
    std::vector<TRun>().swap(next);

    for (int c = 0; c < 256; ++c)
        FRootNext[c] = Child(0, static_cast<unsigned char>(c));
    // Breadth-first, a state's failure target is shallower and already complete.
    for (std::uint32_t s = 0; s + 1 < FFirstChild.size(); ++s) {
        const TState fail = FFail[s] & ~KMatchBit;
        for (std::uint32_t child = FFirstChild[s]; child < FFirstChild[s + 1]; ++child) {
            const TState target = s == 0 ? 0 : Step(fail, FByte[child]);
            FFail[child] = (FFail[child] & KMatchBit) | target | (FFail[target] & KMatchBit);
        }
    }
}

TExclusionMatcher::TState TExclusionMatcher::Child(TState state, unsigned char byte) const
{
    const auto first = FByte.begin() + FFirstChild[state];
    const auto last = FByte.begin() + FFirstChild[state + 1];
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
