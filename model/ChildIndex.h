#pragma once

#include <QString>
#include <cstdint>
#include <vector>

class TDeviceNode;

// The index of a parent's children by text: for each text, the row of the first child carrying
// it. An open table of 8 bytes a slot (a part of the text's hash and the row), at most half full,
// so that it costs some 16 bytes a child where a hash of the texts cost three times that: a map of
// millions of devices under a few servers keeps one such index per server. A lookup compares the
// texts only where the hash parts agree.
class TChildIndex {
public:
    // Indexes count children, textAt(row) giving each one's text.
    template <typename TTextAt> TChildIndex(int count, TTextAt &&textAt)
    {
        Reserve(std::size_t(count));
        for (int row = 0; row < count; ++row)
            Append(textAt(row), row, textAt);
    }

    // The row of the first child carrying text, or -1; textAt(row) gives a child's text.
    template <typename TTextAt> int Find(QStringView text, TTextAt &&textAt) const
    {
        const std::uint32_t tag = TagOf(text);
        for (std::size_t slot = Place(tag);; slot = (slot + 1) & FMask) {
            const TSlot &entry = FSlots[slot];
            if (entry.Row < 0)
                return -1;
            if (entry.Tag == tag && textAt(entry.Row) == text)
                return entry.Row;
        }
    }

    // Takes in a child appended at row, unless an earlier child carries its text.
    template <typename TTextAt> void Append(const QString &text, int row, TTextAt &&textAt)
    {
        if (Find(text, textAt) >= 0)
            return;
        Put(TagOf(text), row);
    }

private:
    struct TSlot {
        std::uint32_t Tag = 0;
        int Row = -1; // -1: a free slot
    };

    void Reserve(std::size_t count);
    static std::uint32_t TagOf(QStringView text);
    std::size_t Place(std::uint32_t tag) const { return std::size_t(tag) & FMask; }
    void Put(std::uint32_t tag, int row);

    std::vector<TSlot> FSlots;
    std::size_t FMask = 0;
    std::size_t FCount = 0;
};
