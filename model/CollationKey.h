#pragma once

#include <QCollator>
#include <QString>

#ifdef Q_OS_WIN
#include <QByteArray>
#endif

// A text's sort key under a collator: two keys compare as the collator compares their texts.
// Qt's own key on Windows packs the system's key bytes into a string and compares them two at a
// time as numbers, which puts "D10" before "D1"; there the key is the system's bytes, compared
// byte by byte as the system means them to be.
class TCollationKey {
public:
    static TCollationKey Of(const QCollator &collator, const QString &text);

    // Negative, 0 or positive as this key's text sorts before, with or after other's.
    int Compare(const TCollationKey &other) const;

private:
#ifdef Q_OS_WIN
    explicit TCollationKey(QByteArray bytes) : FBytes(std::move(bytes)) {}
    QByteArray FBytes;
#else
    explicit TCollationKey(QCollatorSortKey key) : FKey(std::move(key)) {}
    QCollatorSortKey FKey;
#endif
};
