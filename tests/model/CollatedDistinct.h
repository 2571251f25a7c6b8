#pragma once

#include "model/CollationKey.h"

#include <QCollator>
#include <QStringList>
#include <algorithm>
#include <numeric>
#include <vector>

// The texts in the collator's order by its sort keys, the first met of those it takes for equal
// kept: what the device-path list holds, worked out the plain way.
inline QStringList CollatedDistinct(const QStringList &texts, const QCollator &collator)
{
    std::vector<TCollationKey> keys;
    keys.reserve(size_t(texts.size()));
    for (const QString &text : texts)
        keys.push_back(TCollationKey::Of(collator, text));
    std::vector<size_t> order(keys.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return keys[a].Compare(keys[b]) < 0; });
    QStringList distinct;
    for (size_t i = 0; i < order.size(); ++i)
        if (i == 0 || keys[order[i - 1]].Compare(keys[order[i]]) != 0)
            distinct.append(texts[qsizetype(order[i])]);
    return distinct;
}
