// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// What a session bus address (DBUS_SESSION_BUS_ADDRESS) does when asked.
enum class TBusAnswer
{
    Answers,   // the first bus that takes the connection answers the authentication
    Silent,    // it takes the connection (or holds it in its queue) and says nothing in time
    NotProbed, // none of its addresses can be reached, or none is a local socket: left alone
};

// Connects to the first reachable local socket of `address` (unix:path=... or
// unix:abstract=..., in the order given, as the bus library tries them) and waits up to
// `timeoutMs` for the answer to its authentication request. No OS state is changed.
TBusAnswer ProbeSessionBus(const std::string& address, int timeoutMs);

// Before the first widget: a session bus that takes connections and never answers (a hung
// bus daemon, a stale address) would hold the program in Qt's first use of the bus (the
// accessibility bridge) for ever. Probes the address (or, when none is set, the default
// socket in XDG_RUNTIME_DIR); a silent one is replaced, for this process and what it starts,
// with an address that fails at once, and said on standard error. The program then goes on
// as without a bus: desktop notifications say nothing. True when the bus was dropped.
bool DropSilentSessionBus(int timeoutMs = 1500);
