// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// The scan's progress counter: each root owns 10000 units and every level of the walk one
// decimal digit of them, so the position moves steadily without knowing the tree's size. All
// steps take the weight of the folder on top of the stack at that moment.
class TScanProgress
{
public:
    static constexpr std::int64_t WeightOf(int depth)
    {
        switch (depth) {
        case 0:
            return 1000;
        case 1:
            return 100;
        case 2:
            return 10;
        case 3:
            return 1;
        default:
            return 0;
        }
    }

    // A file was counted in the folder being listed. The "< 8" keeps the digit from passing 9.
    void FileStep(std::int64_t w)
    {
        if (w > 0 && FPos / w % 10 < 8)
            FPos += 2 * w;
    }
    // A folder ended with nothing in it.
    void EmptyFolderStep(std::int64_t w)
    {
        if (w > 0)
            FPos += 2 * w;
    }
    // A folder ended and its parent (or the next root) lies below it: the next multiple of
    // 10 × w above the position.
    void FinishingStep(std::int64_t w)
    {
        if (w > 0)
            FPos = (FPos / (10 * w) + 1) * 10 * w;
    }

    std::int64_t Position() const { return FPos; }
    // The position as the 32-bit counter holds it; a huge tree saturates instead of wrapping.
    std::int32_t Counter() const
    {
        return FPos > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(FPos);
    }

private:
    std::int64_t FPos = 0;
};
