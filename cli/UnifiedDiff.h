#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

// A stretch where two versions of a file differ. Between two stretches, and before the first
// and after the last, the versions agree byte for byte.
struct TDiffRegion {
    qsizetype OldFrom, OldTo, NewFrom, NewTo;
};

// The unified diff (the form of diff -u, three lines of context) that turns oldBytes into
// newBytes, under the file name given for both sides; empty when there is no region.
//
// Lines are cut where GNU patch cuts them, after each LF byte, and written as the bytes they are
// (CR LF stays CR LF): patch applied to the old file gives the new file byte for byte, in any
// encoding. In UTF-16 that cuts a line break's units in two, so the hunks are the file's bytes
// rather than text a terminal shows.
QByteArray UnifiedDiff(const QByteArray &name, QByteArrayView oldBytes, QByteArrayView newBytes,
                       std::vector<TDiffRegion> regions);

// The one region from the first byte where the versions differ to the last; none when they are
// equal.
std::vector<TDiffRegion> DifferingRegion(QByteArrayView oldBytes, QByteArrayView newBytes);
