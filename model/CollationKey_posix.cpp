/*
 * Takes sort keys from QCollator and leaves comparing them to Qt's own key type.
 */
#include "model/CollationKey.h"

TCollationKey TCollationKey::Of(const QCollator &collator, const QString &text)
{
    return TCollationKey(collator.sortKey(text));
}

int TCollationKey::Compare(const TCollationKey &other) const
{
    return FKey.compare(other.FKey);
}
