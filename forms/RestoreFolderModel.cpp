// SPDX-License-Identifier: MIT
#include "forms/RestoreFolderModel.h"

#include "common/ScanResultRows.h"

#include <QStringEncoder>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

namespace {

// The paths' indexes in the order of their bytes (as the file system holds them), so that a
// prefix, a folder, comes before everything inside it. Each path's first 16 bytes past the part
// common to all go into two numbers, which settle most comparisons without touching the text:
// a point of 100 000 folders sorts within the time its click may take.
std::vector<qsizetype> SortedByPath(const QList<TRestoreFolder>& folders)
{
    qsizetype room = 0;
    for (const TRestoreFolder& folder : folders)
        room += folder.FPath.size() * 3; // the most UTF-8 may need
    QByteArray bytes(room, Qt::Uninitialized);
    QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    std::vector<std::pair<qsizetype, qsizetype>> spans; // offset and length in `bytes`
    spans.reserve(static_cast<std::size_t>(folders.size()));
    char* const start = bytes.data();
    char* end = start;
    for (const TRestoreFolder& folder : folders) {
        char* const next = utf8.appendToBuffer(end, folder.FPath);
        spans.emplace_back(end - start, next - end);
        end = next;
    }
    const char* const data = bytes.constData();
    std::size_t common = spans.empty() ? 0 : static_cast<std::size_t>(spans[0].second);
    for (const auto& [at, length] : spans) {
        const std::string_view first(data + spans[0].first, common);
        const std::string_view path(data + at, static_cast<std::size_t>(length));
        std::size_t same = 0;
        const std::size_t most = std::min(common, path.size());
        while (same < most && first[same] == path[same])
            ++same;
        common = same;
    }
    struct TKey
    {
        std::uint64_t FHigh; // bytes common..common+7, the first in the highest bits
        std::uint64_t FLow;  // the next eight; missing bytes count as 0, below every byte
        std::string_view FRest;
        qsizetype FIndex;
    };
    const auto packed = [](std::string_view text, std::size_t from) {
        std::uint64_t key = 0;
        for (std::size_t i = from; i < from + 8; ++i)
            key = (key << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
        return key;
    };
    std::vector<TKey> keys;
    keys.reserve(spans.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const std::string_view path(data + spans[i].first,
                                    static_cast<std::size_t>(spans[i].second));
        const std::size_t rest = std::min(path.size(), common + 16);
        keys.push_back({packed(path, common), packed(path, common + 8), path.substr(rest),
                        static_cast<qsizetype>(i)});
    }
    std::sort(keys.begin(), keys.end(), [](const TKey& a, const TKey& b) {
        if (a.FHigh != b.FHigh)
            return a.FHigh < b.FHigh;
        if (a.FLow != b.FLow)
            return a.FLow < b.FLow;
        return a.FRest < b.FRest;
    });
    std::vector<qsizetype> order;
    order.reserve(keys.size());
    for (const TKey& key : keys)
        order.push_back(key.FIndex);
    return order;
}

} // namespace

TRestoreFolderModel::TRestoreFolderModel(QObject* parent) : QAbstractTableModel(parent) {}

int TRestoreFolderModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FFolders.size());
}

int TRestoreFolderModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FTitles.Count();
}

QVariant TRestoreFolderModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const QString& path = FFolders[FShown[static_cast<std::size_t>(index.row())]].FPath;
    // Names are made only for the rows on screen, so filling costs nothing per row.
    if (role == Qt::DisplayRole)
        return index.column() == 0 ? FolderNameOf(path) : path;
    if (role == Qt::DecorationRole && index.column() == 0)
        return FFolderIcon;
    if (role == Qt::ToolTipRole && index.column() == 1)
        return path; // the list shortens a long path in its middle
    return {};
}

Qt::ItemFlags TRestoreFolderModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QVariant TRestoreFolderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const QVariant title = FTitles.Title(section, orientation, role);
    return title.isValid() ? title : QAbstractTableModel::headerData(section, orientation, role);
}

bool TRestoreFolderModel::setHeaderData(int section, Qt::Orientation orientation,
                                        const QVariant& value, int role)
{
    if (!FTitles.SetTitle(section, orientation, value, role))
        return false;
    emit headerDataChanged(orientation, section, section);
    return true;
}

void TRestoreFolderModel::SetFolders(QList<TRestoreFolder> folders)
{
    std::vector<qsizetype> shown = SortedByPath(folders);
    beginResetModel();
    FFolders = std::move(folders);
    FShown = std::move(shown);
    endResetModel();
}
