/*
 * Both functions reserve first, then advise on the whole capacity, which may exceed the requested
 * size.
 */
#include "model/LargeText.h"

void ReserveLargeText(QString &text, qsizetype chars)
{
    text.reserve(chars);
    AdviseHugePages(text.data(), text.capacity() * qsizetype(sizeof(QChar)));
}

void ReserveLargeBytes(QByteArray &bytes, qsizetype count)
{
    bytes.reserve(count);
    AdviseHugePages(bytes.data(), bytes.capacity());
}
