// SPDX-License-Identifier: MIT
#include "common/ExclusionMatcher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The rule the automaton must agree with: some pattern is a substring of the upper-cased path.
bool PlainRule(const std::vector<std::string>& patterns, const std::string& path)
{
    const std::string upper = Upper(path);
    for (const std::string& p : patterns)
        if (upper.find(p) != std::string::npos)
            return true;
    return false;
}

struct TMatchCase
{
    const char* FName;
    std::vector<std::string> FPatterns;
    std::string FPath;
    bool FExpected;
};

class ExclusionMatcherCases : public testing::TestWithParam<TMatchCase>
{
};

TEST_P(ExclusionMatcherCases, AgreesWithTheSubstringRule)
{
    const TMatchCase& c = GetParam();
    EXPECT_EQ(TExclusionMatcher(c.FPatterns).Matches(c.FPath), c.FExpected);
    EXPECT_EQ(PlainRule(c.FPatterns, c.FPath), c.FExpected);
}

const TMatchCase KMatchCases[] = {
    {"WindowsAnywhere", {"/WINDOWS/"}, "/mnt/c/Windows/System32/", true},
    {"NotAPrefixOfALongerName", {"/TEMP/"}, "/home/u/Temporary/", false},
    {"OnePatternInsideAnother", {"/A/B/C/", "/B/"}, "/x/b/", true},
    {"FailureLinkAcrossAPartialMatch", {"/ABX/", "/AB/"}, "/q/ABAB/", false},
    {"SuffixFoundThroughTheFailureChain", {"ABCD", "BC"}, "xABCx", true},
    {"ALowerCasePatternNeverMatches", {"/temp/"}, "/temp/", false},
    {"AnEmptyPatternMatchesEverything", {"", "/ZZZ/"}, "/", true},
    {"NoPatternsNoMatch", {}, "/anything/", false},
    {"NonAsciiBytesStayAsTheyAre", {"/\xc3\xa9T\xc3\xa9/"}, "/x/\xc3\xa9t\xc3\xa9/", true},
    {"NonAsciiIsNotUpperCased", {"/\xc3\x89T\xc3\x89/"}, "/x/\xc3\xa9t\xc3\xa9/", false},
};

INSTANTIATE_TEST_SUITE_P(Patterns, ExclusionMatcherCases, testing::ValuesIn(KMatchCases),
                         [](const auto& info) { return std::string(info.param.FName); });

// Random patterns over a small alphabet (so that partial matches and overlaps abound), and
// random paths fed level by level from each parent's state, as the walk feeds them.
TEST(ExclusionMatcher, RandomPatternsAndPathsAgreeWithTheSubstringRule)
{
    std::mt19937 rng(20261221);
    const std::string alphabet = "abAB/\xc3";
    auto text = [&](int maxLength) {
        std::string s;
        const int n = static_cast<int>(rng() % static_cast<unsigned>(maxLength + 1));
        for (int i = 0; i < n; ++i)
            s.push_back(alphabet[rng() % alphabet.size()]);
        return s;
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> patterns;
        const int count = 1 + static_cast<int>(rng() % 40);
        for (int i = 0; i < count; ++i) {
            std::string p = Upper(text(6));
            if (p.empty())
                p = "B"; // an empty pattern matches everything; its own case covers it
            patterns.push_back(p);
        }
        const TExclusionMatcher matcher(patterns);
        for (int walk = 0; walk < 20; ++walk) {
            std::string path = "/";
            TExclusionMatcher::TState state = TExclusionMatcher::KStart;
            bool excluded = matcher.Feed(state, path);
            ASSERT_EQ(excluded, PlainRule(patterns, path)) << path;
            for (int level = 0; level < 6 && !excluded; ++level) {
                const std::string name = text(5) + "/";
                path += name;
                excluded = matcher.Feed(state, name);
                ASSERT_EQ(excluded, PlainRule(patterns, path)) << path;
                ASSERT_EQ(matcher.Matches(path), excluded) << path;
            }
        }
    }
}

// A state may lead on with every byte there is; the states after it, in its block of states
// and beyond, must still find their own children.
TEST(ExclusionMatcher, AStateWithEveryByteAsAChildAgreesWithTheSubstringRule)
{
    std::vector<std::string> patterns;
    for (int b = 0; b < 256; ++b) {
        const std::string mid(1, static_cast<char>(b));
        patterns.push_back("/" + mid + "/");
        patterns.push_back("/" + mid + "LONGER/");
    }
    const TExclusionMatcher matcher(patterns);
    for (int b = 0; b < 256; ++b) {
        const std::string mid(1, static_cast<char>(b));
        for (const char* tail : {"/", "LONGER/", "LONG/", "X/"}) {
            const std::string path = "zz/" + mid + tail;
            EXPECT_EQ(matcher.Matches(path), PlainRule(patterns, path)) << b << tail;
        }
    }
}

// A list of many megabytes: the automaton has at most a state per pattern byte (shared
// prefixes share states), and still answers as the substring rule does, for paths that hold a
// pattern, one that differs from a pattern in a late byte, or two patterns' halves spliced.
TEST(ExclusionMatcher, AListOfMegabytesBuildsInAStatePerByteAtMost)
{
    std::mt19937 rng(64);
    TPatternBytes list;
    std::vector<std::string> patterns;
    while (list.FBytes.size() < (8u << 20)) {
        std::string p = "/NOWHERE/";
        const int n = 4 + static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i)
            p.push_back(static_cast<char>('A' + rng() % 6));
        p.push_back('/');
        list.Append(p);
        patterns.push_back(p);
    }
    const TExclusionMatcher matcher(list);
    EXPECT_LE(matcher.StateCount(), list.FBytes.size() + 1);
    const auto lower = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return s;
    };
    int found = 0;
    for (std::size_t i = 0; i < patterns.size(); i += 4999) {
        const std::string& p = patterns[i];
        const std::string& other = patterns[(i * 7 + 1) % patterns.size()];
        std::string late = p;
        late[late.size() - 2] = static_cast<char>('A' + (late[late.size() - 2] - 'A' + 1) % 6);
        const std::string spliced =
            p.substr(0, p.size() / 2) + other.substr(std::min(other.size(), p.size() / 2));
        for (const std::string& path : {p, late, spliced}) {
            const std::string query = "/home/u" + lower(path) + "x/";
            const bool expected = PlainRule(patterns, query);
            ASSERT_EQ(matcher.Matches(query), expected) << query;
            found += expected;
        }
    }
    EXPECT_GT(found, 0);
    EXPECT_FALSE(matcher.Matches("/home/user/Documents/"));
    EXPECT_FALSE(matcher.Matches("/nowhere/1234/")); // every pattern goes on with a letter
}

} // namespace
