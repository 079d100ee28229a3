// SPDX-License-Identifier: MIT
#pragma once

#include "common/FoundFolder.h"

#include <vector>

// Overlapping or repeated roots find some folders more than once: keeps each path's first find,
// in the scan's order.
void DropRepeatedFolders(std::vector<TFoundFolder>& found);
