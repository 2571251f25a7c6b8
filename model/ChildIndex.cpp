#include "model/ChildIndex.h"

#include <QHashFunctions>
#include <bit>

void TChildIndex::Reserve(std::size_t count)
{
    FSlots.assign(std::bit_ceil(2 * count + 2), TSlot{});
    FMask = FSlots.size() - 1;
}

std::uint32_t TChildIndex::TagOf(QStringView text)
{
    // The same in every process: Qt seeds its hashes per process, which would do as well, but the
    // seed 0 keeps the table's layout reproducible.
    const size_t hash = qHash(text, 0);
    return std::uint32_t(hash ^ (hash >> 32));
}

void TChildIndex::Put(std::uint32_t tag, int number)
{
    if (2 * (FCount + 1) > FSlots.size()) {
        std::vector<TSlot> old = std::move(FSlots);
        FSlots.assign(old.size() * 2, TSlot{});
        FMask = FSlots.size() - 1;
        FCount = 0;
        for (const TSlot &entry : old)
            if (entry.Number >= 0)
                Put(entry.Tag, entry.Number);
    }
    std::size_t slot = Place(tag);
    while (FSlots[slot].Number >= 0)
        slot = (slot + 1) & FMask;
    FSlots[slot] = {tag, number};
    ++FCount;
}

bool TChildIndex::Erase(std::uint32_t tag, int number)
{
    std::size_t hole = Place(tag);
    for (; FSlots[hole].Number != number; hole = (hole + 1) & FMask) {
        if (FSlots[hole].Number < 0)
            return false;
    }
    for (std::size_t next = (hole + 1) & FMask; FSlots[next].Number >= 0;
         next = (next + 1) & FMask) {
        // A slot may fill the hole unless its own place lies after the hole, up to the slot.
        const std::size_t fromPlace = (next - Place(FSlots[next].Tag)) & FMask;
        if (fromPlace >= ((next - hole) & FMask)) {
            FSlots[hole] = FSlots[next];
            hole = next;
        }
    }
    FSlots[hole] = TSlot{};
    --FCount;
    return true;
}
