// SPDX-License-Identifier: MIT
// A second start as the program makes it, for the single-instance tests:
//   quillet_win_second_start MUTEX CLASS [FOLDER...]
// Exit 0: another copy holds the mutex and its window took the message; 1: another copy holds
// it but no window answered; 3: this process got the mutex (no copy runs).
#include "platform/gui/SingleInstance.h"

#include <QCoreApplication>
#include <QFile>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    TSingleInstance instance(args[1], args[2]);
    if (instance.TryBecomeTheOnlyCopy())
        return 3;
    QList<QByteArray> folders;
    for (qsizetype i = 3; i < args.size(); ++i)
        folders.append(QFile::encodeName(args[i]));
    return instance.SendShowFolders(folders, 1000) ? 0 : 1;
}
