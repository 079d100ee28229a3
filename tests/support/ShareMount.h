// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

#include <string>
#include <sys/types.h>

// Mounts the test tree's FUSE file system of folders (support/ShareFs.c) on a folder for the
// life of the object. Tests check Mounted() and skip with Why() otherwise: no libfuse3 at build
// time, no /dev/fuse, or mounting not allowed here. Ending it ends every call still waiting on
// the file system (with ENOTCONN). Started with a plain fork and exec, which ThreadSanitizer
// follows (a QProcess's vfork-like start hides the main thread's locks from it).
class TShareMount
{
public:
    TShareMount(const QString& folder, const QStringList& args);
    ~TShareMount();
    TShareMount(const TShareMount&) = delete;
    TShareMount& operator=(const TShareMount&) = delete;

    bool Mounted() const { return FMounted; }
    const std::string& Why() const { return FWhy; }

    // Waits until a listing of the never-answering folder has begun (--stuck); false when the
    // file system ended first or nothing came within `ms`.
    bool WaitUntilEntered(int ms = 120000);

    // Ends the file system now (as the destructor does): every call still waiting on it fails.
    void End();

private:
    // Reads what the program wrote so far into FOutput; false at its end.
    bool ReadOutput(int ms);

    QString FFolder;
    pid_t FPid = -1;
    int FOut = -1; // the program's standard output and error
    std::string FOutput;
    std::string FWhy;
    bool FMounted = false;
};
