// SPDX-License-Identifier: MIT
#include "platform/fs/EntryName.h"

#include <cstdint>

namespace platform {

namespace {

// Length of the valid UTF-8 sequence starting at s[i] that encodes neither a surrogate, an
// overlong form nor a C1 control; 0 if there is none.
std::size_t ValidSequenceLength(std::string_view s, std::size_t i)
{
    const auto byte = [&](std::size_t k) {
        return static_cast<std::uint8_t>(s[k]);
    };
    const std::uint8_t b0 = byte(i);
    std::size_t len;
    std::uint32_t cp;
    // C0 and C1 could only begin overlong forms and 80 to BF only continue a sequence, so none of
    // them is a lead byte; above F4 every code point would pass 0x10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0Fu;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07u;
    } else {
        return 0;
    }
    if (i + len > s.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const std::uint8_t b = byte(i + k);
        if ((b & 0xC0u) != 0x80u)
            return 0;
        // Each continuation byte adds six bits: C2 85 starts as 2 and becomes 0x85, a C1 control,
        // which is refused below.
        cp = (cp << 6) | (b & 0x3Fu);
    }
    // Two-byte forms need no test here, as a lead of C2 or more already gives at least 0x80. E0 80
    // AF would give 0x2F and is refused.
    const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    const bool c1 = cp >= 0x80 && cp <= 0x9F;
    if (overlong || surrogate || c1 || cp > 0x10FFFF)
        return 0;
    return len;
}

} // namespace

bool IsNameHeldExactly(std::string_view name)
{
    if (name.empty() || name.back() == ' ')
        return false;
    std::size_t i = 0;
    while (i < name.size()) {
        // Unsigned, because a plain char may be negative from 0x80 up and would then pass for
        // ASCII.
        const auto b = static_cast<std::uint8_t>(name[i]);
        if (b < 0x80) {
            if (b < 0x20 || b == 0x7F)
                return false;
            ++i;
            continue;
        }
        const std::size_t len = ValidSequenceLength(name, i);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

bool IsPathHeldExactly(std::string_view path)
{
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start && !IsNameHeldExactly(path.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

bool IsRestorablePath(std::string_view path)
{
    if (path.size() < 2 || path.front() != '/')
        return false;
    std::size_t start = 1;
    // With <= a trailing "/" still yields a last, empty name: "/a/" comes back with start 3, equal
    // to its size, and is refused.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view name = path.substr(start, end - start);
        if (name.empty() || name == "." || name == ".." || !IsNameHeldExactly(name))
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace platform
