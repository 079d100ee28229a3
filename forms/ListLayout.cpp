// SPDX-License-Identifier: MIT
#include "forms/ListLayout.h"

void StretchColumn(QAbstractItemView*, int) {}
void PlaceCheckAllBox(QCheckBox*, QAbstractItemView*) {}
