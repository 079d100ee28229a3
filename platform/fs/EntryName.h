// SPDX-License-Identifier: MIT
#pragma once

#include <climits>
#include <cstddef>
#include <string_view>

namespace platform {

// The longest path the system opens, in bytes: on Windows the long form ("\\?\C:\..."), which
// every call of the file-system layer uses, holds 32 767 characters where PATH_MAX says 260.
#ifdef _WIN32
inline constexpr std::size_t KPathMax = 32767;
#else
inline constexpr std::size_t KPathMax = PATH_MAX;
#endif

// Attribute bits as the scan tests them. Linux has no system bit; hidden means a leading ".".
enum TAttribute : unsigned
{
    AttrReadOnly = 0x01,
    AttrHidden = 0x02,
    AttrSystem = 0x04,
    AttrFolder = 0x10,
};

inline bool IsHiddenName(std::string_view name)
{
    return !name.empty() && name.front() == '.';
}

// Whether a file name survives the round trip through the program's texts and store files
// unchanged: valid UTF-8 (the encoding Qt uses for file names here), no control character
// (C0, DEL or C1: a CR or LF would split a line of a store file), and no trailing blank (the
// INI loader trims values). Names that fail cannot be shown, recorded or restored exactly.
bool IsNameHeldExactly(std::string_view name);

// The same rule for a whole path: every component between "/" must be held exactly. Empty
// components (a leading, doubled or trailing "/") are not names and pass.
bool IsPathHeldExactly(std::string_view path);

// Whether a restore may re-create the folder at `path` (bytes, no trailing "/"): the rule the
// scan applies to each name it may report, so that whatever a deletion removed, the restore
// makes again. Absolute, no empty, "." or ".." component, and every name held exactly. A
// replacement character (U+FFFD) is a name like any other here: whether a store's reader lost
// bytes to it is the reader's to say.
bool IsRestorablePath(std::string_view path);

} // namespace platform
