#pragma once

#include <QString>
#include <QStringView>

// Short texts copied many to one heap block. Each text handed out is an ordinary QString that
// shares its block, as a copy of a QString shares its characters: the block lives as long as any
// text in it, a change to one of them gives that one characters of its own, and the texts stay
// good after the packer is gone. A text of its own costs a heap block of some 64 bytes for a
// device name of a dozen characters; packed, it costs its characters and a terminating zero.
// A tree of millions of devices keeps millions of such names.
class TPackedTexts {
public:
    QString Pack(QStringView text);
    // Lets go of the block being filled: the texts already handed out keep it.
    void Release() { FBlock = {}; }

private:
    // Characters a block holds: a block is freed only with the last text in it, so blocks are
    // kept small for the texts that outlive their neighbours (an undo's old name).
    static constexpr qsizetype BlockChars = 4096;
    // Longer texts get characters of their own.
    static constexpr qsizetype LongestPacked = 256;

    QString::DataPointer FBlock; // one reference to the block being filled
    qsizetype FUsed = 0;         // characters of it handed out, their zeros included
};
