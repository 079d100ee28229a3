// SPDX-License-Identifier: MIT
#include "controls/Skin.h"

void ApplyOffice2007BlueSkin(QMainWindow*) {}
