#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCollator>
#include <array>
#include <optional>

// A collator's order on texts made of ASCII characters alone, as short byte keys: each character
// becomes its rank among the ASCII characters under the collator, characters the collator ignores
// leave nothing, and two texts compare as their keys do, byte by byte (a key that is the start of
// another comes first), for texts that are not empty (QCollator puts an empty text before every
// other, even one of ignored characters alone). The ranks are read from the collator itself, so
// they follow its locale and its case rule. A key takes a byte a character in one buffer, where a
// collator's own sort key took some 180 bytes a device path in separate blocks: the sort of
// millions of paths keeps its keys in a third of the room, and compares them without following
// pointers.
//
// It holds where each ASCII character is one collation element whose secondary weight is the
// common one, as in every locale's collation of ASCII at the strength a case-insensitive
// collator compares; For checks what it can of that on the collator and gives none otherwise.
class TAsciiCollation {
public:
    static std::optional<TAsciiCollation> For(const QCollator &collator);

    // Appends the key of ascii (bytes below 0x80 only) to keys.
    void AppendKey(QByteArrayView ascii, QByteArray &keys) const;

private:
    TAsciiCollation() = default;
    std::array<quint8, 128> FRank{}; // 0: ignored
};
