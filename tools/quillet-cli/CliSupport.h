// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdio>

class QCommandLineParser;
class TQuilletThread;

// What quillet-cli's exit code says.
enum TExitCode
{
    KExitDone = 0,
    KExitPartly = 1,       // done, but some folders could not be removed or re-created
    KExitWriteFailed = 1,  // the result could not be written in full
    KExitRefused = 2,      // bad arguments, or a store that cannot be written: nothing changed
    KExitPassedOver = 3,   // done, but the scan passed over folders it could not read
    KExitNotExact = 4,     // restored, but some folders without all of their attributes
    KExitInterrupted = 130 // Ctrl-C; a delete ends with 128 + the signal's number
};

// What quillet-cli shows a person (every line but --json's) passes through PrintableText: a
// name holding control characters cannot drive the terminal.

// Prints "quillet-cli: message" to stderr and returns KExitRefused.
int Refuse(const QString& message);

// Parses `args` (the command name first) with `parser`, which knows the command's options;
// shows the help and ends the process on --help. False, with the message printed, on an error
// (an empty argument or option value is one).
bool ParseCommand(QCommandLineParser& parser, const QStringList& args);

// A path as bytes on `out`, its control characters written visibly, then a newline.
void WritePathLine(std::FILE* out, const QString& path);
void WriteText(std::FILE* out, const QString& text);
// An indented JSON document on stdout.
void WriteJson(const QJsonValue& value);
// Paths as a JSON array of strings.
QJsonArray JsonPaths(const QStringList& paths);

// A folder argument made absolute, clean (no trailing "/") and its links resolved, or a message
// in `error`: the folder must exist, be listable and have a path the stores can hold exactly.
QString FolderArgument(const QString& arg, QString* error);
// Whether every component of `path` can be shown, stored and given back exactly.
bool PathHeldExactly(const QString& path);
// `arg` made absolute against the working folder and cleaned, without a trailing "/".
QString AbsolutePath(const QString& arg);

// Starts the worker's thread, its job ends waking the waits below. Instead of worker.start().
void StartWorker(TQuilletThread& worker);
// Waits while `done` is false (the job has been started). The first interrupt asks the job to
// stop; the wait goes on until the job has ended. True when interrupted.
bool WaitForJob(TQuilletThread& worker, const std::atomic<bool>& done);
// The same as a turn of a longer wait: sleeps until a job of the worker (started through
// StartWorker) ends or a signal comes, never on a clock, and passes an interrupt on as a stop.
void WaitTurn(TQuilletThread& worker);
// Ends the process with `exit` as main would (ToolExit, a refusal an interrupt caused as the
// interrupt), once the output is flushed and checked, without freeing what the command holds:
// for a large tree that takes longer than the command's own end. After an interrupt standard
// output and error are closed first, so that a reader of a pipe sees their end at once.
[[noreturn]] void ExitNow(int exit);
// main's last step for a command's exit status.
int FinalExit(int exit);
// Whether an interrupt has come since the program started.
bool Interrupted();
// The exit code that names the interrupt: 130 for Ctrl-C, 129 for a hang-up, 143 for SIGTERM.
int InterruptedExit();

// From here on, a store lock that another process holds for more than a moment is said on
// stderr, with the store's name, on whichever thread waits; an interrupt gives the wait up.
void SayStoreLockWaits();
