// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

#include <bitset>
#include <string_view>
#include <vector>

// The junk list's patterns, compiled once: shell wildcards ("*" any run, "?" one character,
// "[...]" one of a set or range, "[!...]" or "[^...]" none of them, "\" takes the next character
// as it is) matched against a file's name alone, ignoring case by Unicode simple case folding.
// A "*" or "?" also matches a leading dot, since several of the names junk is made of start with
// one. A name that is not valid UTF-8 never matches: it cannot be junk any system wrote. An
// unclosed "[" stands for itself. Built once, then read-only: any number of threads may match.
class TJunkMatcher
{
public:
    TJunkMatcher() = default;
    explicit TJunkMatcher(const QStringList& patterns);

    bool Empty() const { return FPatterns.empty(); }
    // Whether the name (raw bytes from the folder's listing) matches any pattern.
    bool Matches(std::string_view name) const;

private:
    enum class TOp : std::uint8_t
    {
        Char, // FA: a folded code point
        Any,  // "?"
        Star, // "*"
        Set,  // FA..FB: the set's ranges in FRanges; FNegated
    };
    struct TToken
    {
        TOp FOp;
        bool FNegated = false;
        char32_t FA = 0;
        std::uint32_t FB = 0;
    };
    struct TPattern
    {
        std::vector<TToken> FTokens;
        std::size_t FFixed = 0; // how many tokens match one character each
        bool FHasStar = false;
    };
    struct TRange
    {
        char32_t FLow, FHigh;
    };

    bool MatchOne(const TPattern& p, const char32_t* name, std::size_t length) const;
    bool InSet(const TToken& t, char32_t c) const;

    std::vector<TPattern> FPatterns;
    std::vector<TRange> FRanges;
    // When every pattern starts with a plain ASCII character: those characters (folded), so that
    // most names are turned down by their first byte before they are decoded.
    std::bitset<128> FFirst;
    bool FAnyFirst = false;
};
