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

    QString::DataPointer piece = FBlock; // a reference of its own to the block
    piece.setBegin(start);
    piece.size = size;
    return QString(std::move(piece));
}
