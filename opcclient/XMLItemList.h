#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The items of a list element, in document order, from which items are erased one at a time.
// The erased places gather in one gap that moves to each erasure, so an erasure costs the
// distance from the one before: a run of erasures down (or up) the list, as a deletion of many
// entries makes, takes linear time in all, where erasing from a vector moved every later item
// each time.
template <typename T> class TXMLItemList {
public:
    void Clear()
    {
        FItems.clear();
        FGapAt = FGapSize = 0;
    }
    // Appends after the last item; only to a list no erasure has touched since Clear.
    void Append(T item) { FItems.push_back(item); }

    std::size_t Size() const { return FItems.size() - FGapSize; }
    T At(std::size_t index) const { return FItems[index < FGapAt ? index : index + FGapSize]; }

    // The index of item, or -1.
    std::ptrdiff_t IndexOf(T item) const
    {
        const auto before =
            std::find(FItems.begin(), FItems.begin() + std::ptrdiff_t(FGapAt), item);
        if (before != FItems.begin() + std::ptrdiff_t(FGapAt))
            return before - FItems.begin();
        const auto after =
            std::find(FItems.begin() + std::ptrdiff_t(FGapAt + FGapSize), FItems.end(), item);
        return after == FItems.end() ? -1 : after - FItems.begin() - std::ptrdiff_t(FGapSize);
    }

    void Erase(std::size_t index)
    {
        // First the gap is brought to just after the item, then it takes the item in.
        const auto at = [this](std::size_t place) {
            return FItems.begin() + std::ptrdiff_t(place);
        };
        if (FGapSize == 0)
            FGapAt = index + 1;
        else if (index + 1 < FGapAt)
            std::move_backward(at(index + 1), at(FGapAt), at(FGapAt + FGapSize));
        else if (index + 1 > FGapAt)
            std::move(at(FGapAt + FGapSize), at(index + 1 + FGapSize), at(FGapAt));
        FGapAt = index;
        ++FGapSize;
    }

private:
    std::vector<T> FItems;
    std::size_t FGapAt = 0;   // where the gap starts, which is also the index of the item after it
    std::size_t FGapSize = 0; // places in the gap
};
