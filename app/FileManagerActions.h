// SPDX-License-Identifier: MIT
#pragma once

// "Find Empty Folders with Quillet" on a folder's menu of the file managers that take actions
// per user, written into the user's own folders (XDG_DATA_HOME, XDG_CONFIG_HOME): a Nemo
// action, a Thunar custom action (merged into the user's uca.xml, whose other actions stay) and
// a Nautilus script. Each runs this program on the selected folders. Their names and comments
// come from the language files, English with each translation beside it. KDE's service menu is
// installed with the program instead. Each returns the exit code: 0 when every file was written
// (or removed), 1 otherwise, having said why on standard error. Needs a QCoreApplication.
int InstallFileManagerActions();
int RemoveFileManagerActions();
