// SPDX-License-Identifier: MIT
#pragma once

#include <ctime>
#include <string>

namespace platform {

// The desktop's Trash, as every file manager on the desktop keeps it: a folder with files/
// (what was trashed, each under a unique name) and info/ (NAME.trashinfo for each: where it was
// and when it went). Every file goes to the Trash of its own volume, by rename alone: nothing is
// ever copied, so a move either happens whole or not at all.

// The home Trash: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash; empty when neither names a
// folder.
std::string HomeTrashPath();

// Where a file went: the Trash folder and its name inside files/ (and info/NAME.trashinfo).
struct TTrashEntry
{
    std::string FTrash;
    std::string FName;

    std::string FilePath() const { return FTrash + "/files/" + FName; }
    std::string InfoPath() const { return FTrash + "/info/" + FName + ".trashinfo"; }
};

enum class TTrashStatus : unsigned char
{
    Done,
    NoTrash,  // the volume has no Trash this user may use (see `error`)
    Failed,   // the move or its record failed (see `error`); the file is where it was
    Missing,  // the way back: nothing at the entry any more (the Trash was emptied)
    PathTaken // the way back: something is at the file's path now; the entry stays
};

// The Trash folder a file at the absolute, normalised `path` goes to: `homeTrash` when the file
// is on the same volume as the home Trash (or, while that does not exist yet, as the nearest
// folder above it); else $topdir/.Trash/$uid where $topdir/.Trash is a real folder (no link)
// with the sticky bit; else $topdir/.Trash-$uid, made 0700 when missing. $topdir is the root of
// the file's volume. Missing folders of the chosen Trash are created; a link or anything else
// that is not a folder of this user where one should be is refused (NoTrash), never followed.
// `topdir` gets the volume's root for a volume's Trash and stays empty for the home Trash.
TTrashStatus FindTrashFor(const std::string& path, const std::string& homeTrash, std::string& trash,
                          std::string& topdir, int& error);

// Moves the file at `path` into its Trash: claims a name whose info/NAME.trashinfo it creates
// exclusively and writes in full (Path= percent-encoded, absolute for the home Trash and
// relative to $topdir for a volume's; DeletionDate= the local time `now`), then renames the file
// to files/NAME, never over anything. A failed rename (a read-only folder, another volume: EXDEV)
// takes the record back and leaves the file where it was.
// With `syncRecord` false the record is not flushed to the disk one by one: a caller moving
// many files calls SyncTrash for each Trash it used once they are moved.
TTrashStatus MoveToTrash(const std::string& path, const std::string& homeTrash, TTrashEntry& entry,
                         int& error, std::time_t now = std::time(nullptr), bool syncRecord = true);

// Flushes the volume of the Trash folder `trash` (its records and the renames) to the disk.
bool SyncTrash(const std::string& trash, int& error);

// The reverse: moves files/NAME back to `path` only while nothing is there, never over
// anything, then removes info/NAME.trashinfo.
TTrashStatus RestoreFromTrash(const TTrashEntry& entry, const std::string& path, int& error);

// `path` as the Path= key holds it: every byte but letters, digits, "/" and -_.!~*'() as %XX.
std::string TrashInfoPath(const std::string& path);

} // namespace platform
