#include "model/CollationKey.h"

#include <QLocale>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <string>
#include <windows.h>

namespace {

bool IsCLocale(const QLocale &locale)
{
    return locale.language() == QLocale::C;
}

} // namespace

TCollationKey TCollationKey::Of(const QCollator &collator, const QString &text)
{
    if (IsCLocale(collator.locale())) {
        // The C locale compares UTF-16 code units, as QCollator does there: big-endian bytes
        // compare the same way.
        QByteArray bytes(text.size() * 2, Qt::Uninitialized);
        qToBigEndian<char16_t>(text.utf16(), text.size(), bytes.data());
        return TCollationKey(std::move(bytes));
    }
    // The flags QCollator gives CompareString, so a key orders as the collator compares.
    DWORD flags = LCMAP_SORTKEY;
    if (collator.caseSensitivity() == Qt::CaseInsensitive)
        flags |= NORM_IGNORECASE;
    if (collator.numericMode())
        flags |= SORT_DIGITSASNUMBERS;
    if (collator.ignorePunctuation())
        flags |= NORM_IGNORESYMBOLS;
    const std::wstring locale = collator.locale().bcp47Name().toStdWString();
    const auto source = reinterpret_cast<LPCWSTR>(text.utf16());
    const int length = int(text.size());
    if (length == 0)
        return TCollationKey(QByteArray());
    const int size =
        LCMapStringEx(locale.c_str(), flags, source, length, nullptr, 0, nullptr, nullptr, 0);
    QByteArray bytes(size, Qt::Uninitialized);
    // The key is bytes, though the call's buffer is typed as wide characters.
    const int written =
        LCMapStringEx(locale.c_str(), flags, source, length, reinterpret_cast<LPWSTR>(bytes.data()),
                      size, nullptr, nullptr, 0);
    bytes.truncate(written);
    return TCollationKey(std::move(bytes));
}

int TCollationKey::Compare(const TCollationKey &other) const
{
    const qsizetype common = std::min(FBytes.size(), other.FBytes.size());
    if (const int order = std::memcmp(FBytes.constData(), other.FBytes.constData(), size_t(common)))
        return order;
    return FBytes.size() < other.FBytes.size() ? -1 : FBytes.size() > other.FBytes.size() ? 1 : 0;
}
