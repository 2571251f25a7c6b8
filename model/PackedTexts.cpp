#include "model/PackedTexts.h"

#include <algorithm>

QString TPackedTexts::Pack(QStringView text)
{
    const qsizetype size = text.size();
    if (size == 0 || size > LongestPacked)
        return text.toString();
    // Each text ends in a zero of its own, as every QString's characters do.
    if (!FBlock.d_ptr() || FUsed + size + 1 > FBlock.constAllocatedCapacity()) {
        FBlock = QString::DataPointer(QTypedArrayData<char16_t>::allocate(BlockChars));
        if (!FBlock.d_ptr())
            return text.toString();
        FUsed = 0;
    }
    char16_t *const start = FBlock.data() + FUsed;
    std::copy_n(text.utf16(), size, start);
    start[size] = u'\0';
    FUsed += size + 1;

    // A QString is a counted reference to a block, where its characters begin in it and how many
    // there are (Qt itself points into the middle of a block after a removal at the front); this
    // one holds a reference of its own to the packed block.
    QString::DataPointer piece = FBlock;
    piece.setBegin(start);
    piece.size = size;
    return QString(std::move(piece));
}
