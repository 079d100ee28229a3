// SPDX-License-Identifier: MIT
#pragma once

class QString;

// The name a screen reader reads for a menu title: its text without the "&" marks and without
// the bracketed mnemonic that follows it ("File(&F)" reads "File"; the key stays on the
// title's accelerator).
QString MenuTitleName(const QString& caption);

// Makes assistive tools read the menu bar's titles by MenuTitleName. Installing twice does
// nothing. GUI thread.
void InstallMenuTitleAccessibility();
