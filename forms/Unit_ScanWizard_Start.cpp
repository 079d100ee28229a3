// SPDX-License-Identifier: MIT
// The wizard started on a folder: what a user does by hand, choosing the folder and pressing
// Scan, so that every rule of the Scan button holds for it as well.
#include "forms/Unit_ScanWizard.h"

#include "common/Messages.h"
#include "forms/MessageBoxes.h"

#include "worker/ScanRoot.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>

namespace {

// `roots` (each ending in "/") without those at or below another of them, in their order.
QStringList OutermostRoots(const QStringList& roots)
{
    const QSet<QString> all(roots.cbegin(), roots.cend());
    QSet<QString> taken;
    QStringList out;
    for (const QString& root : roots) {
        bool inside = false;
        for (qsizetype slash = root.lastIndexOf(u'/', root.size() - 2); slash >= 0 && !inside;
             slash = slash > 0 ? root.lastIndexOf(u'/', slash - 1) : -1)
            inside = all.contains(root.left(slash + 1));
        if (!inside && !taken.contains(root)) {
            taken.insert(root);
            out.append(root);
        }
    }
    return out;
}

} // namespace

void TQuillet_FormScanWizard::StartOnFolders(const QList<THandedFolder>& folders)
{
    if (FScanning || !isVisible() || folders.isEmpty())
        return;
    RadioButton_ScanFolder->setChecked(true);
    RadioButton_ScanFolderClick();
    QStringList refused; // each the reason, a blank line and the folder
    QStringList roots;
    QString first;
    for (const THandedFolder& folder : folders) {
        Edit_ScanPath->setText(folder.FPath);
        // The field drops line breaks: a path it changed would name another folder.
        if (!folder.FHeldExactly || Edit_ScanPath->text() != folder.FPath) {
            refused.append(D_ScanFolderNotHeld + QStringLiteral("\n\n") + folder.FPath);
            continue;
        }
        const QString path = ScanPathOf(folder.FPath);
        if (path.isEmpty()) {
            refused.append(D_ScanFolderMissing + QStringLiteral("\n\n") + folder.FPath);
            continue;
        }
        QString root = RealScanRoot(path);
        if (!root.endsWith(u'/'))
            root += u'/';
        if (const TScanRootVerdict verdict = CheckScanRoot(root);
            verdict != TScanRootVerdict::Accepted) {
            refused.append((verdict == TScanRootVerdict::NotHeldExactly ? D_ScanFolderNotHeld
                                                                        : D_ScanFolderSystem) +
                           QStringLiteral("\n\n") + root); // the real folder judged
            continue;
        }
        if (first.isEmpty())
            first = folder.FPath;
        roots.append(root);
    }
    // The wizard stays on the first folder it can scan, or on the first one given.
    Edit_ScanPath->setText(first.isEmpty() ? folders.front().FPath : first);
    if (!refused.isEmpty())
        Inform(this, windowTitle(), refused.join(QStringLiteral("\n\n")), QMessageBox::Warning);
    if (roots.isEmpty())
        return;
    const QString firstRoot = roots.front();
    roots = OutermostRoots(roots);
    // The first folder lies inside a later one: the field shows the folder that is scanned.
    if (roots.front() != firstRoot)
        Edit_ScanPath->setText(roots.front().size() > 1 ? roots.front().chopped(1) : roots.front());
    FMoreRoots = roots.mid(1);
    if (Button_Scan->isEnabled())
        Button_ScanClick();
    FMoreRoots.clear();
}
