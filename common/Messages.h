// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>

#include <utility>

class TLanguage;

// The program's message texts, each named by its key in the language file's section
// "Quillet_M". All are empty until LoadMessages runs. GUI thread only.
extern QString D_Scanning;
extern QString D_LocalDisk;
extern QString D_DeletefolderSure;
extern QString D_DeleteConfirmation;
extern QString D_DeleteFinish;
extern QString D_Total;
extern QString D_DeleteRestoreSure;
extern QString D_RestoreSure;
extern QString D_RestoreFinish;
extern QString D_ClearAllSure;
extern QString D_DeleteSure;
extern QString D_DeleteFailed;
extern QString D_DeleteNone;
extern QString D_ProgressOf;
extern QString D_RestorePointFailed;
extern QString D_RestorePointNotTrimmed;
extern QString D_RestoreFailed;
extern QString D_NotGivenBackOwner;
extern QString D_NotGivenBackMode;
extern QString D_NotGivenBackAttribute;
extern QString D_NotGivenBackAccessAcl;
extern QString D_NotGivenBackDefaultAcl;
extern QString D_NotGivenBackTimes;
extern QString D_NotGivenBackChanged;
extern QString D_WithoutAttributes;
extern QString D_RestoreNotExact;
extern QString D_ScanFolderNotHeld;
extern QString D_ScanFolderSystem;
extern QString D_ScanFolderMissing;
extern QString D_ExclusionListUnreadable;
extern QString D_HandOverBusy;
extern QString D_NoticeScanFound;
extern QString D_NoticeScanFoundOne;
extern QString D_NoticeDeleted;
extern QString D_NoticeDeletedOne;
extern QString D_NoticeNotDeleted;
extern QString D_NoticeNotDeletedOne;
extern QString D_NoticeRestored;
extern QString D_NoticeRestoredOne;
extern QString D_NoticeNotRestored;
extern QString D_NoticeNotRestoredOne;
extern QString D_DesktopGenericName;
extern QString D_DesktopComment;
extern QString D_DesktopActionName;
extern QString D_NoBrowser;
extern QString D_ScanRootSystem;
extern QString D_ScanRootInSystem;
extern QString D_ScanRootHome;
extern QString D_ScanRootDesktop;
extern QString D_ScanRootData;
extern QString D_RestoreEraseFailed;
extern QString D_StoreLockWait;
extern QString D_StoreLockGiveUp;
extern QString D_StoreLockGaveUp;
extern QString D_NotDeletedWhy;
extern QString D_WhyNotEmpty;
extern QString D_WhyChanged;
extern QString D_WhyDenied;
extern QString D_WhyNotReached;
extern QString D_WhyMore;
extern QString D_WhyJunkChanged;
extern QString D_WhyJunkNotMoved;
extern QString D_JunkNotBackMissing;
extern QString D_JunkNotBackTaken;
extern QString D_JunkNotBackFailed;
extern QString D_JunkToTrash;
extern QString D_JunkTotal;
extern QString D_JunkHeld;

// Sets every message to its English text, for the tools that load no language.
void LoadDefaultMessages();
extern QString D_RestoreEraseGaveUp;
extern QString D_ScanNotRead;
extern QString D_ScanNotReadOne;
extern QString D_ScanNameNotKept;
extern QString D_ScanNotReadMore;
extern QString D_HandOverTooLong;
extern QString D_JunkPatternRefused;
extern QString D_JunkRemoveSure;
extern QString D_JunkResetSure;

// Every message's key and English text, in the table's order.
QList<std::pair<QString, QString>> MessageDefaults();

// Sets every message from the language's loaded file; a key the file lacks gives the English
// text.
void LoadMessages(const TLanguage& language);
