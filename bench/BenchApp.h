// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QTemporaryDir>

// The configuration folder a benchmark runs with: a private one, so that no run reads or writes
// the user's stores, set before the application exists.
struct TBenchConfig
{
    TBenchConfig()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Bench trees live in the temporary folder, one of the system's trees.
        qputenv("QUILLET_TEST_SYSTEM_ROOT", "/nonexistent/quillet-test-system-root");
        qputenv("XDG_CONFIG_HOME", FFolder.path().toLocal8Bit());
    }
    QTemporaryDir FFolder;
};

// A benchmark's application: offscreen, on its private configuration folder. Made first thing
// in main().
class TBenchApp : public TBenchConfig, public QApplication
{
public:
    TBenchApp(int& argc, char** argv) : TBenchConfig(), QApplication(argc, argv) {}

    QString ConfigFolder() const { return FFolder.path(); }
};
