// SPDX-License-Identifier: MIT
#include "platform/fs/EntryName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs a table of byte strings through platform::IsNameHeldExactly and a smaller one through
// platform::IsHiddenName. Each row of the first table becomes a test of its own, named by the
// row's label, so a failure points at one case. The accepted rows are well-formed UTF-8, with
// blanks at the front or inside. The refused rows cover the empty name, malformed or overlong
// sequences, encoded surrogates, control characters and a blank at the end. The second table is
// checked in a loop inside a single test.
struct TNameCase
{
    // Becomes part of the test's name, so it must differ from row to row and hold only letters,
    // digits and underscores.
    const char* FLabel;
    // Filled from a literal, so the bytes stop at the first zero; a case with a zero inside would
    // need the constructor that takes a length.
    std::string FName; // bytes; a std::string so that a case can hold any byte
    bool FHeld;
};

class NameHeldExactly : public testing::TestWithParam<TNameCase>
{
};

TEST_P(NameHeldExactly, Classifies)
{
    const TNameCase& c = GetParam();
    EXPECT_EQ(platform::IsNameHeldExactly(c.FName), c.FHeld);
}

// Hex escapes end at the first non-hex character, hence the split literals; one case a line.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, NameHeldExactly,
    testing::Values(
        TNameCase{"Ascii", "Photos 2023 (copy)", true},
        TNameCase{"AsciiPunctuation", "a-b_c.d~e!f@g#h$i%j&k+l=m,n;o'p[q]r{s}", true},
        TNameCase{"SingleChar", "a", true},
        TNameCase{"LeadingBlank", " a", true},
        TNameCase{"InnerBlanks", "a  b", true},
        TNameCase{"Accented", "caf\xc3\xa9", true},
        TNameCase{"Cjk", "\xe6\xbc\xa2\xe5\xad\x97", true},
        TNameCase{"Emoji", "\xf0\x9f\x98\x80 smile", true},
        TNameCase{"NoBreakSpaceFirstAfterC1", "a\xc2\xa0" "b", true},
        TNameCase{"LastBeforeSurrogates", "\xed\x9f\xbf", true},
        TNameCase{"FirstAfterSurrogates", "\xee\x80\x80", true},
        TNameCase{"HighestCodePoint", "\xf4\x8f\xbf\xbf", true},
        TNameCase{"Empty", "", false},
        TNameCase{"ByteFF", "a\xff" "b", false},
        TNameCase{"ByteFE", "\xfe", false},
        TNameCase{"LoneContinuation", "a\x80" "b", false},
        TNameCase{"TruncatedAtEnd", "ab\xe6\xbc", false},
        TNameCase{"TruncatedBeforeAscii", "\xe6\xbc" "a", false},
        TNameCase{"LeadByteAlone", "\xc3", false},
        TNameCase{"OverlongTwoBytes", "\xc0\xaf", false},
        TNameCase{"OverlongC1Lead", "\xc1\xbf", false},
        TNameCase{"OverlongThreeBytes", "\xe0\x80\xaf", false},
        TNameCase{"OverlongFourBytes", "\xf0\x82\x82\xac", false},
        TNameCase{"EncodedSurrogate", "\xed\xa0\x80", false},
        TNameCase{"EncodedLowSurrogate", "\xed\xbf\xbf", false},
        TNameCase{"AboveHighestCodePoint", "\xf4\x90\x80\x80", false},
        TNameCase{"LeadByteF5", "\xf5\x80\x80\x80", false},
        TNameCase{"Newline", "a\nb", false},
        TNameCase{"CarriageReturn", "a\rb", false},
        TNameCase{"Tab", "a\tb", false},
        TNameCase{"ControlOne", "\x01", false},
        TNameCase{"Escape", "a\x1b" "b", false},
        TNameCase{"Delete", "a\x7f", false},
        TNameCase{"C1NextLine", "a\xc2\x85" "b", false},
        TNameCase{"C1First", "\xc2\x80", false},
        TNameCase{"C1Last", "\xc2\x9f", false},
        TNameCase{"TrailingBlank", "a ", false},
        TNameCase{"OnlyBlank", " ", false},
        TNameCase{"TrailingBlankAfterUtf8", "caf\xc3\xa9 ", false}),
    [](const testing::TestParamInfo<TNameCase>& info) { return std::string(info.param.FLabel); });
// clang-format on

TEST(HiddenName, IsALeadingDot)
{
    // Only a dot in first place hides a name: "." and ".." count as hidden too, while " .a" does
    // not, since a blank comes first.
    const struct
    {
        const char* FName;
        bool FHidden;
    } cases[] = {
        {".config", true}, {".", true},    {"..", true}, {"..x", true}, {"a.b", false},
        {"a.", false},     {" .a", false}, {"", false},  {"x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::IsHiddenName(c.FName), c.FHidden) << '"' << c.FName << '"';
}

} // namespace
