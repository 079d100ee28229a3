// SPDX-License-Identifier: MIT
#include "common/JunkMatcher.h"
#include "common/JunkStore.h"

#include <gtest/gtest.h>

#include <fnmatch.h>
#include <random>
#include <string>

using namespace Qt::StringLiterals;

namespace {

TEST(JunkMatcher, MatchesNamesByWildcardIgnoringCase)
{
    const struct
    {
        QString FPattern;
        std::string FName;
        bool FMatches;
    } cases[] = {
        {u"Thumbs.db"_s, "Thumbs.db", true},
        {u"Thumbs.db"_s, "THUMBS.DB", true},
        {u"Thumbs.db"_s, "thumbs.db", true},
        {u"Thumbs.db"_s, "Thumbs.db2", false},
        {u"Thumbs.db"_s, "xThumbs.db", false},
        {u"Thumbs.db"_s, "Thumbs_db", false}, // "." is no wildcard
        {u"._*"_s, "._", true},
        {u"._*"_s, "._Song.mp3", true},
        {u"._*"_s, "_._x", false},
        {u"*"_s, ".hidden", true}, // a star takes a leading dot too
        {u"*.tmp"_s, "a.b.TMP", true},
        {u"*.tmp"_s, "a.tmpx", false},
        {u"a*b*c"_s, "aXbYbZc", true},
        {u"a*b*c"_s, "aXbYc d", false},
        {u"??.ini"_s, "ab.ini", true},
        {u"??.ini"_s, "abc.ini", false},
        {u"?"_s, "\xC3\xA9", true}, // one character, two bytes
        {u"[tT]humbs.db"_s, "Thumbs.db", true},
        {u"[a-c]x"_s, "Bx", true}, // ranges ignore case too
        {u"[a-c]x"_s, "dx", false},
        {u"[!a-c]x"_s, "dx", true},
        {u"[^a-c]x"_s, "ax", false},
        {u"[]]"_s, "]", true},
        {u"[ab"_s, "[ab", true}, // an unclosed set is a plain "["
        {u"\\*"_s, "*", true},
        {u"\\*"_s, "x", false},
        {u"\u00c4rger"_s, "\xC3\xA4RGER", true},         // Unicode case folding
        {u"\u00e9t\u00e9"_s, "\xC3\x89T\xC3\x89", true}, // É folds to é
        {u"stra\u00dfe"_s, "STRASSE", false},            // simple folding: ß stays one letter
        {u"\u03c3"_s, "\xCF\x82", true},
        {u"k*"_s, "\xE2\x84\xAA", true}, // the Kelvin sign folds to an ASCII letter // final sigma
                                         // folds to sigma
        {u"*"_s, "bad\xC3", false},      // cut UTF-8 never matches
        {u"*"_s, "\xC0\xAF", false},     // overlong form
        {u"*"_s, "\xED\xA0\x80", false}, // a surrogate
        {u"*"_s, "", false},
        {u""_s, "", false}, // an empty line names nothing
    };
    for (const auto& c : cases) {
        const TJunkMatcher matcher({c.FPattern});
        EXPECT_EQ(matcher.Matches(c.FName), c.FMatches)
            << c.FPattern.toStdString() << " against " << c.FName;
    }
}

TEST(JunkMatcher, TheDefaultsFindEachKindOfJunkAndNothingElse)
{
    const TJunkMatcher matcher(DefaultJunkList());
    for (const char* name :
         {"Thumbs.db", "THUMBS.DB", "ehthumbs.db", "EHTHUMBS.DB", "desktop.ini", "Desktop.ini",
          ".DS_Store", ".ds_store", "._Track 01.mp3", ".directory", ".DIRECTORY"})
        EXPECT_TRUE(matcher.Matches(name)) << name;
    for (const char* name : {"Track 01.mp3", "Thumbs.db.bak", "desktop", ".directory~", "_.x"})
        EXPECT_FALSE(matcher.Matches(name)) << name;
    EXPECT_TRUE(TJunkMatcher().Empty());
    EXPECT_FALSE(TJunkMatcher().Matches("Thumbs.db"));
}

// Random patterns and names over a small alphabet of letters and wildcard characters give the
// same answers as the C library's own shell matcher, which takes the same rules for ASCII.
TEST(JunkMatcher, AgreesWithTheSystemsWildcardsOnRandomCases)
{
    std::mt19937 rng(30);
    // No "." after a "[" here: the C library would take "[." for a collating element.
    const std::string patternChars = "abc*?[]!^-";
    const std::string nameChars = "abc.-]!^";
    const auto random = [&rng](const std::string& chars, std::size_t max) {
        std::string out(1 + rng() % max, ' ');
        for (char& c : out)
            c = chars[rng() % chars.size()];
        return out;
    };
    for (int i = 0; i < 20000; ++i) {
        const std::string pattern = random(patternChars, 8);
        const TJunkMatcher matcher({QString::fromLatin1(pattern)});
        for (int k = 0; k < 4; ++k) {
            const std::string name = random(nameChars, 8);
            ASSERT_EQ(matcher.Matches(name), ::fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
                << pattern << " against " << name;
        }
    }
}

} // namespace
