// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// A fresh folder under the system's temporary folder, removed with everything in it at the
// end. Paths are UTF-8 with "/", as the program passes them to the file-system layer.
class TWinTree
{
public:
    TWinTree();
    ~TWinTree();
    TWinTree(const TWinTree&) = delete;
    TWinTree& operator=(const TWinTree&) = delete;

    const std::string& Root() const { return FRoot; }
    std::string Path(const std::string& relative) const { return FRoot + "/" + relative; }
    // Makes a folder (and its parents) below the root; false on failure.
    bool Folder(const std::string& relative) const;
    bool File(const std::string& relative) const;
    // Sets FILE_ATTRIBUTE_* bits on an entry.
    bool Attributes(const std::string& relative, unsigned long bits) const;
    // Makes `relative` a junction to the absolute folder `target`; false where the system
    // cannot make one.
    bool Junction(const std::string& relative, const std::string& target) const;

private:
    std::string FRoot;
};
