#pragma once

#include <QByteArray>
#include <QString>

// Reserves room for at least chars characters in text, for a large text that is then written
// once from start to end (a whole map). On Linux the room is backed by huge pages where the
// system allows it: filling a 200 MB buffer page by page otherwise costs some 50,000 page
// faults, which on virtual machines dominates loading, saving and rewriting a large map.
void ReserveLargeText(QString &text, qsizetype chars);
// The same for bytes.
void ReserveLargeBytes(QByteArray &bytes, qsizetype count);
// Asks for huge pages behind a large allocation that is about to be filled (only advice; small
// ones are left alone; nothing where the system takes no such advice).
void AdviseHugePages(void *data, qsizetype bytes);
// Gives the whole pages of a buffer after its first `used` bytes back to the system (Linux alone;
// the buffer holds `capacity` bytes and stays the caller's, those bytes reading as zero if touched
// again). A huge page that the used bytes only begin then keeps only the small pages they touch.
void ReleaseUnusedTail(void *data, qsizetype used, qsizetype capacity);
