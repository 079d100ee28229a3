// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <stdexcept>

// A store file that could not be read or written. It is meant to end the running command and
// reach the program's handler of unexpected errors, which shows what() to the user.
class TStoreError : public std::runtime_error
{
public:
    TStoreError(const QString& path, const QString& reason)
        : std::runtime_error((path + QStringLiteral(": ") + reason).toStdString()), FPath(path),
          FReason(reason)
    {
    }

    const QString& Path() const { return FPath; }
    const QString& Reason() const { return FReason; }

private:
    QString FPath;
    QString FReason;
};

// A store file left alone because the user gave up waiting for another process that held its
// lock: nothing was changed, and nothing went wrong.
class TStoreWaitGivenUp : public TStoreError
{
public:
    using TStoreError::TStoreError;
};
