// SPDX-License-Identifier: MIT
#include "common/JunkMatcher.h"

#include <QChar>

namespace {

// Longer than any name a Linux folder holds (255 bytes), so a name never needs the heap.
constexpr std::size_t KMaxName = 1024;

char32_t Fold(char32_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

// Strict UTF-8 into folded code points: no overlong form, surrogate or value past U+10FFFF.
// False when the bytes are not UTF-8 or the name is longer than `out` holds.
bool DecodeFolded(std::string_view bytes, char32_t* out, std::size_t& length)
{
    length = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = s + bytes.size();
    while (s < end) {
        if (length == KMaxName)
            return false;
        const unsigned char b = *s++;
        if (b < 0x80) {
            out[length++] = b >= 'A' && b <= 'Z' ? b + 32 : b;
            continue;
        }
        int more;
        char32_t c;
        char32_t least;
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
            c = b & 0x1F;
            least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            c = b & 0x0F;
            least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            c = b & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        if (end - s < more)
            return false;
        for (int i = 0; i < more; ++i) {
            if ((s[i] & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (s[i] & 0x3F);
        }
        s += more;
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        out[length++] = Fold(c);
    }
    return true;
}

} // namespace

TJunkMatcher::TJunkMatcher(const QStringList& patterns)
{
    for (const QString& text : patterns) {
        const QList<uint> cps = text.toUcs4();
        if (cps.isEmpty())
            continue; // an empty line names no file
        TPattern p;
        for (qsizetype i = 0; i < cps.size(); ++i) {
            const char32_t c = cps[i];
            if (c == '*') {
                if (p.FTokens.empty() || p.FTokens.back().FOp != TOp::Star)
                    p.FTokens.push_back({TOp::Star});
                p.FHasStar = true;
                continue;
            }
            ++p.FFixed;
            if (c == '?') {
                p.FTokens.push_back({TOp::Any});
                continue;
            }
            if (c == '\\' && i + 1 < cps.size()) {
                p.FTokens.push_back({TOp::Char, false, Fold(cps[++i])});
                continue;
            }
            if (c == '[') {
                // A set runs to the first "]" that is not its first member; none: a plain "[".
                qsizetype j = i + 1;
                const bool negated = j < cps.size() && (cps[j] == '!' || cps[j] == '^');
                if (negated)
                    ++j;
                const qsizetype first = j;
                if (j < cps.size() && cps[j] == ']')
                    ++j;
                while (j < cps.size() && cps[j] != ']')
                    ++j;
                if (j < cps.size()) {
                    TToken t{TOp::Set, negated, static_cast<char32_t>(FRanges.size())};
                    for (qsizetype k = first; k < j; ++k) {
                        const char32_t low = Fold(cps[k]);
                        char32_t high = low;
                        if (k + 2 < j && cps[k + 1] == '-') {
                            high = Fold(cps[k + 2]);
                            k += 2;
                        }
                        FRanges.push_back({low, high});
                    }
                    t.FB = static_cast<std::uint32_t>(FRanges.size());
                    p.FTokens.push_back(t);
                    i = j;
                    continue;
                }
            }
            p.FTokens.push_back({TOp::Char, false, Fold(c)});
        }
        const TToken& first = p.FTokens.front();
        if (first.FOp == TOp::Char && first.FA < 0x80)
            FFirst.set(first.FA);
        else
            FAnyFirst = true;
        FPatterns.push_back(std::move(p));
    }
}

bool TJunkMatcher::InSet(const TToken& t, char32_t c) const
{
    bool in = false;
    for (std::uint32_t r = t.FA; r < t.FB && !in; ++r)
        in = FRanges[r].FLow <= c && c <= FRanges[r].FHigh;
    return in != t.FNegated;
}

// The usual glob walk: on a mismatch, the last "*" takes one more character; linear in practice.
bool TJunkMatcher::MatchOne(const TPattern& p, const char32_t* name, std::size_t length) const
{
    if (p.FHasStar ? length < p.FFixed : length != p.FFixed)
        return false;
    const std::size_t n = p.FTokens.size();
    std::size_t t = 0;
    std::size_t c = 0;
    bool starSeen = false;
    std::size_t starT = 0; // the token after the last "*" met
    std::size_t starC = 0;
    while (c < length) {
        if (t < n) {
            const TToken& token = p.FTokens[t];
            if (token.FOp == TOp::Star) {
                starSeen = true;
                starT = ++t;
                starC = c;
                continue;
            }
            const bool ok = token.FOp == TOp::Any ||
                            (token.FOp == TOp::Char && token.FA == name[c]) ||
                            (token.FOp == TOp::Set && InSet(token, name[c]));
            if (ok) {
                ++t;
                ++c;
                continue;
            }
        }
        if (!starSeen)
            return false;
        t = starT;
        c = ++starC;
    }
    while (t < n && p.FTokens[t].FOp == TOp::Star)
        ++t;
    return t == n;
}

bool TJunkMatcher::Matches(std::string_view name) const
{
    if (FPatterns.empty() || name.empty())
        return false;
    // A name starting with another ASCII character cannot match; one starting with any other
    // byte may still fold to a listed one (the Kelvin sign folds to "k").
    const auto lead = static_cast<unsigned char>(name.front());
    if (!FAnyFirst && lead < 0x80 && !FFirst.test(Fold(lead)))
        return false;
    char32_t folded[KMaxName];
    std::size_t length = 0;
    if (!DecodeFolded(name, folded, length))
        return false;
    for (const TPattern& p : FPatterns)
        if (MatchOne(p, folded, length))
            return true;
    return false;
}
