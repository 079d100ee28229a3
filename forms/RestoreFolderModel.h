// SPDX-License-Identifier: MIT
#pragma once

#include "common/RestoreStore.h"
#include "forms/ListColumns.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>

#include <vector>

// The rows of the restore dialog's details list: one per folder of the shown restore point, the
// folder's name (the stored path's last component) with the folder image, then the stored path.
// The rows are sorted by the paths' bytes (the same order in every locale), so that a folder
// comes before the folders inside it; the point's own order is kept for the restore. The rows are
// replaced whole in one step, so that a point of 100 000 folders lists at once. Column titles
// are settable (the translator sets them). GUI thread.
class TRestoreFolderModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TRestoreFolderModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role) override;

    // The point's folders in its order, as the restore re-creates them, each with its record.
    const QList<TRestoreFolder>& Folders() const { return FFolders; }
    void SetFolders(QList<TRestoreFolder> folders);
    void Clear() { SetFolders({}); }
    void SetFolderIcon(const QIcon& icon) { FFolderIcon = icon; }

    // The folder's name (FolderNameOf the path) with the image, then the stored path.
    static constexpr TListColumn KColumns[] = {{"Folder Name", 100}, {"Folder Path", 0, true}};

private:
    QList<TRestoreFolder> FFolders;
    std::vector<qsizetype> FShown; // FFolders' indexes, top row first
    TColumnTitles FTitles{KColumns};
    QIcon FFolderIcon;
};
