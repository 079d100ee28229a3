// SPDX-License-Identifier: MIT
#pragma once

#include "tests/support/ConfigHome.h"
#include "tests/support/EventPump.h"

#include <gtest/gtest.h>

#include <functional>

class QTimer;
class TQuillet_FormMain;

// Runs the event loop until `done` holds or `ms` pass; false on a time-out.
inline bool Pump(const std::function<bool()>& done, int ms = 5000)
{
    return PumpUntil(done, ms);
}

// The program's four windows in a private data folder. The scan wizard is closed again as soon
// as it opens, and every opening is counted. ShowMain() shows the main window and waits for
// the first activation's wizard, so the language and the messages are loaded.
class TProgramFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    void ShowMain();

    TConfigHome FHome;
    TQuillet_FormMain* FMain = nullptr;
    QTimer* FWatch = nullptr;
    int FWizardOpened = 0;
    bool FCloseWizard = true; // false: the test drives the wizard itself
};
