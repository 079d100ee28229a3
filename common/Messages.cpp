// SPDX-License-Identifier: MIT
#include "common/Messages.h"

#include "common/PLanguage.h"

// Holds the message texts as global strings, and one table that ties each to its key and its
// English text. LoadMessages and LoadDefaultMessages walk that table to fill the strings, while
// MessageDefaults only lists its rows. The strings start out empty, so one of the two fillers has
// to run before a text is shown. A new message needs a definition here, an extern line in the
// header and a row in the table; without the row it compiles but stays empty.
QString D_Scanning;
QString D_LocalDisk;
QString D_DeletefolderSure;
QString D_DeleteConfirmation;
QString D_DeleteFinish;
QString D_Total;
QString D_DeleteRestoreSure;
QString D_RestoreSure;
QString D_RestoreFinish;
QString D_ClearAllSure;
QString D_DeleteSure;
// For a delete that removed some of the folders; D_DeleteNone is for one that removed none.
QString D_DeleteFailed;
QString D_DeleteNone;
// A bare word without blanks or markers, so the code that builds the line adds the numbers and the
// spacing.
QString D_ProgressOf;
QString D_RestorePointFailed;
// Not to be mixed up with D_RestorePointFailed: that one says no folder was deleted, this one that
// the deleted folders are gone and only the record lists too much.
QString D_RestorePointNotTrimmed;
QString D_RestoreFailed;
QString D_NotGivenBackOwner;
QString D_NotGivenBackMode;
// Takes the attribute's name at %1, the marker QString::arg fills; a translation has to keep it or
// the name is lost.
QString D_NotGivenBackAttribute;
QString D_NotGivenBackAccessAcl;
QString D_NotGivenBackDefaultAcl;
QString D_NotGivenBackTimes;
QString D_NotGivenBackChanged;
QString D_WithoutAttributes;
// Ends in a colon, as the folders concerned are to follow it.
QString D_RestoreNotExact;
QString D_ScanFolderNotHeld;
QString D_ScanFolderSystem;
QString D_ScanFolderMissing;
QString D_ExclusionListUnreadable;
QString D_HandOverBusy;
QString D_NoticeScanFound;
// Keeps the %1 although the count is fixed: "%1 empty folder found" becomes "1 empty folder
// found", and a translation is free to place the number elsewhere.
QString D_NoticeScanFoundOne;
QString D_NoticeDeleted;
QString D_NoticeDeletedOne;
// Its English text equals that of D_NoticeNotDeletedOne. Both keys are needed all the same, since
// another language may word one and several differently; the same holds for the
// D_NoticeNotRestored pair.
QString D_NoticeNotDeleted;
QString D_NoticeNotDeletedOne;
QString D_NoticeRestored;
QString D_NoticeRestoredOne;
QString D_NoticeNotRestored;
QString D_NoticeNotRestoredOne;
QString D_DesktopGenericName;
QString D_DesktopComment;
QString D_DesktopActionName;
QString D_NoBrowser;
// The D_ScanRoot texts explain why a scan finds little or nothing at the chosen folder, whereas
// the D_ScanFolder texts say that the folder cannot be scanned at all.
QString D_ScanRootSystem;
QString D_ScanRootInSystem;
QString D_ScanRootHome;
QString D_ScanRootDesktop;
QString D_ScanRootData;
QString D_RestoreEraseFailed;
QString D_StoreLockWait;
QString D_StoreLockGiveUp;
QString D_StoreLockGaveUp;
// Heads the list of reasons. The D_Why texts are fragments to go after a folder, not whole
// sentences, so they have no full stop.
QString D_NotDeletedWhy;
QString D_WhyNotEmpty;
QString D_WhyChanged;
QString D_WhyDenied;
QString D_WhyNotReached;
// Same English as D_ScanNotReadMore, but under a key of its own, so the two lists can be
// translated apart.
QString D_WhyMore;
QString D_WhyJunkChanged;
// %1 is the file and %2 the reason. The markers are numbered, so a translation may put them in
// either order. Filling both with one arg(file, reason) call keeps a "%1" inside a file name from
// being taken for a marker.
QString D_WhyJunkNotMoved;
QString D_JunkNotBackMissing;
QString D_JunkNotBackTaken;
QString D_JunkNotBackFailed;
// Begins with "And" because it carries on from a sentence shown before it.
QString D_JunkToTrash;
QString D_JunkTotal;
QString D_JunkHeld;
// Unlike D_RestoreEraseFailed, this says that the folders did come back and that only the wait for
// the lock was given up.
QString D_RestoreEraseGaveUp;
QString D_ScanNotRead;
QString D_ScanNotReadOne;
QString D_ScanNameNotKept;
QString D_ScanNotReadMore;
QString D_HandOverTooLong;
QString D_JunkPatternRefused;
QString D_JunkRemoveSure;
QString D_JunkResetSure;

namespace {

// The rows are filled by position, so the order of these fields has to match the order in the
// table.
struct TMessage
{
    // Points at one of the globals above and owns nothing; the fillers write through it.
    QString* Text;
    // What a language file is searched for. Renaming it here makes translations under the old key
    // fall back to English without any error.
    const char* Key;
    // Read as Latin-1, one character a byte, so keep it to ASCII: an ellipsis typed in UTF-8 would
    // show as three wrong characters.
    const char* Default;
};

// Row order is the order MessageDefaults returns. Long texts are split into adjacent literals,
// which the compiler joins with nothing between them, so each piece but the last has to end in its
// own blank.
const TMessage Messages[] = {
    {&D_Scanning, "D_Scanning", "Scanning"},
    {&D_LocalDisk, "D_LocalDisk", "Local Disk"},
    {&D_DeletefolderSure, "D_DeletefolderSure",
     "Are you sure you want to delete these empty folders?"},
    {&D_DeleteConfirmation, "D_DeleteConfirmation", "Confirmation"},
    {&D_DeleteFinish, "D_DeleteFinish", "Selected Folders deleted."},
    {&D_Total, "D_Total", "Total"},
    {&D_DeleteRestoreSure, "D_DeleteRestoreSure",
     "Are you sure of deleting selected restore point?"},
    {&D_RestoreSure, "D_RestoreSure", "Are you sure of restoring selected restore point?"},
    {&D_RestoreFinish, "D_RestoreFinish", "Restore Folders Finish."},
    {&D_ClearAllSure, "D_ClearAllSure", "Are you sure of clearing all exclusion folders?"},
    {&D_DeleteSure, "D_DeleteSure", "Are you sure of deleting exclusion folders selected?"},
    {&D_DeleteFailed, "D_DeleteFailed",
     "Some folders could not be deleted because they are no longer empty or cannot be "
     "changed."},
    {&D_DeleteNone, "D_DeleteNone",
     "No folder could be deleted because they are no longer empty or cannot be changed."},
    {&D_ProgressOf, "D_ProgressOf", "of"},
    {&D_RestorePointFailed, "D_RestorePointFailed",
     "The restore point could not be saved, so no folder was deleted."},
    {&D_RestorePointNotTrimmed, "D_RestorePointNotTrimmed",
     "The folders that went are deleted, but the restore point could not be updated: it still "
     "lists some folders that stayed."},
    {&D_RestoreFailed, "D_RestoreFailed",
     "Some folders could not be re-created; the restore point was kept."},
    {&D_NotGivenBackOwner, "D_NotGivenBackOwner", "owner not given back"},
    {&D_NotGivenBackMode, "D_NotGivenBackMode", "mode not given back"},
    {&D_NotGivenBackAttribute, "D_NotGivenBackAttribute", "attribute %1 not given back"},
    {&D_NotGivenBackAccessAcl, "D_NotGivenBackAccessAcl", "access ACL not given back"},
    {&D_NotGivenBackDefaultAcl, "D_NotGivenBackDefaultAcl", "default ACL not given back"},
    {&D_NotGivenBackTimes, "D_NotGivenBackTimes", "times not given back"},
    {&D_NotGivenBackChanged, "D_NotGivenBackChanged", "the system set another value"},
    {&D_WithoutAttributes, "D_WithoutAttributes",
     "came back without its recorded attributes: their record is missing or damaged"},
    {&D_RestoreNotExact, "D_RestoreNotExact",
     "Some folders came back, but not exactly as they were deleted:"},
    {&D_ScanFolderNotHeld, "D_ScanFolderNotHeld",
     "This folder cannot be scanned: its path holds a name that cannot be recorded exactly (a "
     "trailing blank, a line break or another control character, or an invalid character)."},
    {&D_ScanFolderSystem, "D_ScanFolderSystem",
     "This folder cannot be scanned: it lies on a file system that the system makes up for "
     "itself, which holds no folders of yours."},
    {&D_ScanFolderMissing, "D_ScanFolderMissing",
     "This folder cannot be scanned: there is no folder at this path."},
    {&D_ExclusionListUnreadable, "D_ExclusionListUnreadable",
     "The exclusion list cannot be read, so Quillet scans nothing and leaves the list alone "
     "until it can:"},
    {&D_HandOverBusy, "D_HandOverBusy",
     "Quillet is busy, so this folder was not scanned. Try again when the current task has "
     "finished."},
    // Notification lines at the end of a long job; %1 is a count. The ...One texts are for a
    // count of 1.
    {&D_NoticeScanFound, "D_NoticeScanFound", "%1 empty folders found"},
    {&D_NoticeScanFoundOne, "D_NoticeScanFoundOne", "%1 empty folder found"},
    {&D_NoticeDeleted, "D_NoticeDeleted", "Deleted %1 folders"},
    {&D_NoticeDeletedOne, "D_NoticeDeletedOne", "Deleted %1 folder"},
    {&D_NoticeNotDeleted, "D_NoticeNotDeleted", "%1 could not be deleted"},
    {&D_NoticeNotDeletedOne, "D_NoticeNotDeletedOne", "%1 could not be deleted"},
    {&D_NoticeRestored, "D_NoticeRestored", "Re-created %1 folders"},
    {&D_NoticeRestoredOne, "D_NoticeRestoredOne", "Re-created %1 folder"},
    {&D_NoticeNotRestored, "D_NoticeNotRestored", "%1 could not be re-created"},
    {&D_NoticeNotRestoredOne, "D_NoticeNotRestoredOne", "%1 could not be re-created"},
    {&D_DesktopGenericName, "D_DesktopGenericName", "Empty Folder Cleaner"},
    {&D_DesktopComment, "D_DesktopComment", "Find and remove empty folders, with restore points"},
    {&D_DesktopActionName, "D_DesktopActionName", "Find Empty Folders with Quillet"},
    {&D_NoBrowser, "D_NoBrowser", "No web browser could be opened for this address:"},
    {&D_ScanRootSystem, "D_ScanRootSystem",
     "This is one of the system's own folders. Nothing in it is ever reported or deleted, so "
     "the scan finds nothing here."},
    {&D_ScanRootInSystem, "D_ScanRootInSystem",
     "This folder lies inside one of the system's own folders. Nothing in them is ever reported "
     "or deleted, so the scan finds nothing here."},
    {&D_ScanRootHome, "D_ScanRootHome",
     "This is your home folder. It is never reported or deleted itself, and neither are your "
     "desktop's own folders in it (Desktop, Documents, Downloads and the like); only empty "
     "folders below them are found."},
    {&D_ScanRootDesktop, "D_ScanRootDesktop",
     "This is one of your desktop's own folders (Desktop, Documents, Downloads and the like). "
     "It is never reported or deleted itself; only empty folders inside it are found."},
    {&D_ScanRootData, "D_ScanRootData",
     "This folder holds Quillet's data folder or lies inside it. The data folder and the "
     "folders above it are never reported or deleted, so the scan finds nothing of them."},
    {&D_RestoreEraseFailed, "D_RestoreEraseFailed",
     "The restore point could not be erased, so it was kept."},
    {&D_StoreLockWait, "D_StoreLockWait",
     "Waiting for another Quillet, which is changing this file:"},
    {&D_StoreLockGiveUp, "D_StoreLockGiveUp", "Give Up"},
    {&D_StoreLockGaveUp, "D_StoreLockGaveUp",
     "Quillet stopped waiting for another Quillet; nothing was changed."},
    {&D_NotDeletedWhy, "D_NotDeletedWhy", "Not deleted:"},
    {&D_WhyNotEmpty, "D_WhyNotEmpty", "not empty"},
    {&D_WhyChanged, "D_WhyChanged", "changed since the scan"},
    {&D_WhyDenied, "D_WhyDenied", "Permission denied"},
    {&D_WhyNotReached, "D_WhyNotReached", "not reached before the stop"},
    {&D_WhyMore, "D_WhyMore", "and %1 more"},
    {&D_WhyJunkChanged, "D_WhyJunkChanged", "its junk file %1 changed since the scan"},
    {&D_WhyJunkNotMoved, "D_WhyJunkNotMoved", "its junk file %1 could not go to the Trash: %2"},
    {&D_JunkNotBackMissing, "D_JunkNotBackMissing",
     "not brought back: it is no longer in the Trash"},
    {&D_JunkNotBackTaken, "D_JunkNotBackTaken",
     "not brought back from the Trash: something else is at its path"},
    {&D_JunkNotBackFailed, "D_JunkNotBackFailed", "not brought back from the Trash: %1"},
    {&D_JunkToTrash, "D_JunkToTrash",
     "And %1 junk files go to the Trash; a restore brings them back."},
    {&D_JunkTotal, "D_JunkTotal", "junk files"},
    {&D_JunkHeld, "D_JunkHeld", "%1 junk files, which the delete moves to the Trash"},
    {&D_RestoreEraseGaveUp, "D_RestoreEraseGaveUp",
     "The folders were re-created, but Quillet stopped waiting for another Quillet before it "
     "could erase the restore point, so the point was kept."},
    {&D_ScanNotRead, "D_ScanNotRead", "%1 folders could not be read"},
    {&D_ScanNotReadOne, "D_ScanNotReadOne", "%1 folder could not be read"},
    {&D_ScanNameNotKept, "D_ScanNameNotKept", "holds a name that cannot be kept exactly"},
    {&D_ScanNotReadMore, "D_ScanNotReadMore", "and %1 more"},
    {&D_HandOverTooLong, "D_HandOverTooLong", "this folder's path is too long to hand over"},
    {&D_JunkPatternRefused, "D_JunkPatternRefused",
     "This pattern cannot be kept: a pattern is matched against a file's name alone, so it "
     "cannot hold a \"/\", a line break or another control character."},
    {&D_JunkRemoveSure, "D_JunkRemoveSure",
     "Are you sure you want to remove the selected names from the junk list?"},
    {&D_JunkResetSure, "D_JunkResetSure",
     "Are you sure you want to put back the junk list Quillet starts with? Names you added go."},
};

} // namespace

// Every string is overwritten, so calling this again after another language is chosen leaves
// nothing of the former one. Text already copied into a window does not change with it.
void LoadMessages(const TLanguage& language)
{
    // A fixed section, not built from the translator's FSection as the windows' sections are, so
    // another prefix there does not move the messages.
    const QString section = QStringLiteral("Quillet_M");
    // English stands in only for a missing key: a key that is present with an empty value makes
    // the message empty.
    for (const TMessage& message : Messages) {
        *message.Text =
            language.ReadText(section, QLatin1String(message.Key), QLatin1String(message.Default));
    }
}

// Needs no translator. Run after LoadMessages, it turns every message back to English.
void LoadDefaultMessages()
{
    // The row is const, but that covers only the pointer in it, not the string it points to, so
    // the assignment is allowed.
    for (const TMessage& message : Messages)
        *message.Text = QLatin1String(message.Default);
}

// Reads the table and not the globals, so the result is the same before and after loading and in
// any language.
QList<std::pair<QString, QString>> MessageDefaults()
{
    QList<std::pair<QString, QString>> defaults;
    for (const TMessage& message : Messages)
        defaults.append({QLatin1String(message.Key), QLatin1String(message.Default)});
    return defaults;
}
