// SPDX-License-Identifier: MIT
#include "controls/ImageLists.h"

namespace {

// Builds icons from numbered SVG resources, with each public list function supplying its own file
// prefix and image count.
QIcon FromList(const char* list, int count, int index)
{
    if (index < 0 || index >= count)
        return {};
    // Pads the index to two digits: index 3 of "tool16" loads ":/icons/tool16_03.svg".
    return QIcon(QStringLiteral(":/icons/%1_%2.svg")
                     .arg(QLatin1String(list))
                     .arg(index, 2, 10, QLatin1Char('0')));
}

} // namespace

QIcon ImageList_Tool(int index)
{
    return FromList("tool16", 17, index);
}

QIcon ImageList_Tool24(int index)
{
    return FromList("tool24", 4, index);
}

QIcon ProgramIcon()
{
    return QIcon(QStringLiteral(":/icons/quillet.svg"));
}
