// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Points XDG_CONFIG_HOME at a fresh temporary folder for the life of the object, so the stores
// and the translator's settings reader work in a private data folder.
class TConfigHome
{
public:
    TConfigHome();
    ~TConfigHome();

    QString Path() const { return FDir.path(); }
    // The program's data folder and the suite's folder below it.
    QString DataFolder() const { return Path() + QStringLiteral("/Corvana/Brightwell V6/Quillet"); }
    QString SuiteFolder() const { return Path() + QStringLiteral("/Corvana/Brightwell V6"); }

private:
    QTemporaryDir FDir;
    QByteArray FOld;
    bool FHadOld;
};

// The whole content of a file, or a null array when it cannot be read.
QByteArray FileBytes(const QString& path);
// Writes `bytes` to `path`, creating missing folders; fails the test on error.
void PutFile(const QString& path, const QByteArray& bytes);
// The paths of every restore point in the Restore.ini at `path`, one list per point, in file
// order.
QList<QStringList> RestorePointPaths(const QString& path);
