// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QtGlobal>

// Puts an environment variable back as it was when the object goes; the constructor that takes
// a value sets it for the object's life.
class TEnvGuard
{
public:
    explicit TEnvGuard(const char* name)
        : FName(name), FOld(qgetenv(name)), FHad(qEnvironmentVariableIsSet(name))
    {
    }
    TEnvGuard(const char* name, const QByteArray& value) : TEnvGuard(name) { qputenv(name, value); }
    ~TEnvGuard()
    {
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }
    TEnvGuard(const TEnvGuard&) = delete;
    TEnvGuard& operator=(const TEnvGuard&) = delete;

private:
    const char* FName;
    QByteArray FOld;
    bool FHad;
};
