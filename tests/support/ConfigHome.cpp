// SPDX-License-Identifier: MIT
#include "tests/support/ConfigHome.h"

#include "common/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

// Keeps the old value and whether it was set apart, so the destructor can tell a variable that was
// set to nothing from one that was not there at all.
TConfigHome::TConfigHome()
    : FOld(qgetenv("XDG_CONFIG_HOME")), FHadOld(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
{
    EXPECT_TRUE(FDir.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(FDir.path()));
}

TConfigHome::~TConfigHome()
{
    if (FHadOld)
        qputenv("XDG_CONFIG_HOME", FOld);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void PutFile(const QString& path, const QByteArray& bytes)
{
    // The assertions return from PutFile alone: the calling test is marked as failed but runs on.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QList<QStringList> RestorePointPaths(const QString& path)
{
    const TIniFile ini(path);
    QStringList sections;
    ini.ReadSections(sections);
    QList<QStringList> points;
    for (const QString& section : sections) {
        QStringList keys;
        QStringList paths;
        ini.ReadSection(section, keys);
        // Each key of a section counts as a path, whatever its name: "[old]" with "A0=/gone/A"
        // gives the one list {"/gone/A"}. A section without keys still gives an empty list.
        for (const QString& key : keys)
            paths.append(ini.ReadString(section, key, QString()));
        points.append(paths);
    }
    return points;
}
