// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Shows a desktop notification through the session bus's notification service
// (org.freedesktop.Notifications), started by the bus if need be. It is sent without waiting
// for an answer. Without a session bus or a service nothing is shown and nothing is logged: a
// notification is a courtesy, never an error. True when the message went out on a bus. GUI
// thread.
bool ShowDesktopNotification(const QString& summary, const QString& body);
