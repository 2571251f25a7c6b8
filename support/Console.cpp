#include "support/Console.h"

#include <algorithm>

void PrintBytes(std::FILE *stream, QByteArrayView bytes)
{
    std::fwrite(bytes.data(), 1, size_t(bytes.size()), stream);
}

void PrintAsUtf8(std::FILE *stream, QStringView text)
{
    // A piece at a time: a listing can be megabytes, and its UTF-8 whole would be up to three
    // times that again. No piece ends between the two halves of a surrogate pair, so the bytes
    // are those of the whole text converted at once.
    constexpr qsizetype Piece = 64 * 1024;
    while (!text.isEmpty()) {
        qsizetype size = std::min(Piece, text.size());
        if (size < text.size() && text[size - 1].isHighSurrogate())
            --size;
        PrintBytes(stream, text.first(size).toUtf8());
        text = text.sliced(size);
    }
}
