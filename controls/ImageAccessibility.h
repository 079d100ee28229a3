// SPDX-License-Identifier: MIT
#pragma once

// Makes the image controls known to assistive tools: an image strip as a picture, an image
// progress bar as a progress bar with its value and range. Called by the controls' constructors;
// installing twice does nothing. GUI thread.
void InstallImageAccessibility();
