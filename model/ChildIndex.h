#pragma once

#include <QString>
#include <cstdint>
#include <vector>

class TDeviceNode;

// The index of a parent's children by text: for each text, the number of the first child carrying
// it (the tree numbers its children in their order; see TDeviceNode::TChildList). An open table
// of 8 bytes a slot (a part of the text's hash and the number), at most half full,
// so that it costs some 16 bytes a child where a hash of the texts cost three times that: a map of
// millions of devices under a few servers keeps one such index per server. A lookup compares the
// texts only where the hash parts agree.
class TChildIndex {
public:
    // Indexes count children numbered 0 to count - 1, textAt(number) giving each one's text.
    template <typename TTextAt> TChildIndex(int count, TTextAt &&textAt)
    {
        Reserve(std::size_t(count));
        for (int number = 0; number < count; ++number)
            Append(textAt(number), number, textAt);
    }

    // The number of the first child carrying text, or -1; textAt(number) gives a child's text.
    template <typename TTextAt> int Find(QStringView text, TTextAt &&textAt) const
    {
        const std::uint32_t tag = TagOf(text);
        for (std::size_t slot = Place(tag);; slot = (slot + 1) & FMask) {
            const TSlot &entry = FSlots[slot];
            if (entry.Number < 0)
                return -1;
            if (entry.Tag == tag && textAt(entry.Number) == text)
                return entry.Number;
        }
    }

    // Takes in a child appended with number, unless an earlier child carries its text.
    template <typename TTextAt> void Append(const QString &text, int number, TTextAt &&textAt)
    {
        if (Find(text, textAt) >= 0) {
            FUnique = false;
            return;
        }
        Put(TagOf(text), number);
    }

    // Follows the child with number from oldText (what textAt(number) still gives) to newText.
    // False, with the index no longer fit to use, where it cannot: when two children carry one
    // text, the first after the change is found only by reading them all.
    template <typename TTextAt>
    bool Rename(int number, QStringView oldText, QStringView newText, TTextAt &&textAt)
    {
        if (oldText == newText)
            return true;
        if (!FUnique || Find(newText, textAt) >= 0 || !Erase(TagOf(oldText), number))
            return false;
        Put(TagOf(newText), number);
        return true;
    }

    // Follows the child with number, carrying text, out of the children. False, with the index no
    // longer fit to use, where it cannot: when two children carry one text, the first of them
    // after the removal is found only by reading them all.
    bool Remove(int number, QStringView text) { return FUnique && Erase(TagOf(text), number); }

    // Gives every child the number newNumber(its number) as the children are numbered afresh.
    template <typename TNewNumber> void Renumber(TNewNumber &&newNumber)
    {
        for (TSlot &entry : FSlots)
            if (entry.Number >= 0)
                entry.Number = newNumber(entry.Number);
    }

private:
    struct TSlot {
        std::uint32_t Tag = 0;
        int Number = -1; // the child's; -1: a free slot
    };

    void Reserve(std::size_t count);
    static std::uint32_t TagOf(QStringView text);
    std::size_t Place(std::uint32_t tag) const { return std::size_t(tag) & FMask; }
    void Put(std::uint32_t tag, int number);
    // Takes out the slot of the number, moving later slots of its run back so that every lookup
    // still reaches them; false when no slot holds the number.
    bool Erase(std::uint32_t tag, int number);

    std::vector<TSlot> FSlots;
    std::size_t FMask = 0;
    std::size_t FCount = 0;
    bool FUnique = true; // no two children carry one text
};
