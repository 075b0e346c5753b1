#pragma once

#include <algorithm>
#include <iterator>

namespace korveld::engine
{

/// Stable sort that never allocates (std::stable_sort takes a temporary buffer): binary insertion, so equal
/// elements keep their order. Quadratic moves in the worst case; meant for the short lists of a frame (the hits
/// under a pointer, the root canvases of a camera).
template <class Iterator, class Less> void StableSortInPlace(Iterator first, Iterator last, Less less)
{
    for (Iterator next = first; next != last; ++next)
    {
        // After every element that is not above `*next`: equal elements stay behind the earlier ones.
        Iterator place = std::upper_bound(first, next, *next, less);
        std::rotate(place, next, std::next(next));
    }
}

} // namespace korveld::engine
