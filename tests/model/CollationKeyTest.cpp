// Sort keys order texts as their collator compares them: the device tree's order and its merging
// of paths that differ in letter case rest on it.
#include "model/CollationKey.h"
#include "model/DevicePaths.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

int Sign(int value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

TEST(CollationKey, KeysCompareAsTheCollatorComparesTheTexts)
{
    // A text that starts another, digits after a shared start (where keys compared two bytes at
    // a time went wrong), case variants that are one path, punctuation, Cyrillic and Latin.
    const QStringList texts = {"D1",
                               "D10",
                               "D2",
                               "d1",
                               "[S1{...}]",
                               "[S10{...}]",
                               "[S2{...}]",
                               "Пульт1",
                               "пульт1",
                               "Пульт10",
                               "ПУЛЬТ 1",
                               "Пульт-1",
                               "Пульт_1",
                               "A_B",
                               "AB",
                               "a-b",
                               "Ёлка",
                               "Елка",
                               "Zeta",
                               "альфа",
                               "Альфа2",
                               "IP-концентратор",
                               "IP-Концентратор",
                               "DA~[srv-north{...}]~Пульт1",
                               "DA~[srv-north{...}]~Пульт1~Линия2",
                               "x"};
    const QCollator collators[] = {DevicePathCollator(), [] {
                                       QCollator caseSensitive{QLocale(QLocale::Russian)};
                                       caseSensitive.setCaseSensitivity(Qt::CaseSensitive);
                                       return caseSensitive;
                                   }()};
    for (const QCollator &collator : collators) {
        SCOPED_TRACE(collator.caseSensitivity() == Qt::CaseInsensitive ? "case ignored"
                                                                       : "case counted");
        for (const QString &a : texts) {
            const TCollationKey keyA = TCollationKey::Of(collator, a);
            for (const QString &b : texts) {
                SCOPED_TRACE((a + QStringLiteral(" / ") + b).toStdString());
                EXPECT_EQ(Sign(keyA.Compare(TCollationKey::Of(collator, b))),
                          Sign(collator.compare(a, b)));
            }
        }
    }
    EXPECT_LT(TCollationKey::Of(DevicePathCollator(), "D1")
                  .Compare(TCollationKey::Of(DevicePathCollator(), "D10")),
              0);
    EXPECT_EQ(TCollationKey::Of(DevicePathCollator(), "Пульт1")
                  .Compare(TCollationKey::Of(DevicePathCollator(), "ПУЛЬТ1")),
              0);
}

} // namespace
