// SPDX-License-Identifier: MIT
#include "platform/SingleInstance.h"

#include <QLocalServer>
#include <QLockFile>

// Keeps the socket name and gives each caller a fixed answer, with no lock or socket opened.
TSingleInstance::TSingleInstance(const QString& mutexName, const QString& windowClass,
                                 QObject* parent)
    : QObject(parent), FSocketName(windowClass)
{
    (void)mutexName;
}

// Defined here because unique_ptr needs the complete QLockFile to delete it.
TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::TryBecomeTheOnlyCopy()
{
    return true;
}

bool TSingleInstance::Listen()
{
    return true;
}

bool TSingleInstance::SendShowInstance(int)
{
    return false;
}
