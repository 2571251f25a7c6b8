// ASCII keys order texts exactly as the collator they were read from does.
#include "model/AsciiCollation.h"
#include "model/DevicePaths.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <random>
#include <string_view>

namespace {

int Sign(int value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

QByteArray KeyOf(const TAsciiCollation &ascii, const QByteArray &text)
{
    QByteArray key;
    ascii.AppendKey(text, key);
    return key;
}

TEST(AsciiCollation, KeysCompareAsTheCollatorComparesTheTexts)
{
    // Device paths and what a hostile map may hold: letter case, digits, every punctuation mark,
    // spaces, tabs and the control characters a collator ignores; long shared beginnings.
    const QByteArray alphabet("aAbBzZ09~[]{}.-_ !#$%&'()*+,/:;<=>?@\\^`|\"\t\x01\x1f\x7f");
    const QByteArray stems[] = {"", "DA~[srv1{6C1F}]~", "DA~[SRV1{6c1f}]~Dev", "a-b", "a~"};
    const struct {
        const char *Name;
        QCollator Collator;
    } collators[] = {
        {"the device paths' collator", DevicePathCollator()},
        {"English, letter case ignored",
         [] {
             QCollator english{QLocale(QLocale::English)};
             english.setCaseSensitivity(Qt::CaseInsensitive);
             return english;
         }()},
    };
    std::mt19937 random(20261216);
    for (const auto &[name, collator] : collators) {
        SCOPED_TRACE(name);
        const std::optional<TAsciiCollation> ascii = TAsciiCollation::For(collator);
#ifdef Q_OS_WIN
        // Windows' word sort weighs the hyphen and the apostrophe apart from the other
        // characters: no rank a character there, and paths are sorted by the system's own keys.
        if (!ascii)
            continue;
#endif
        ASSERT_TRUE(ascii);
        std::vector<QByteArray> texts;
        for (int i = 0; i < 3000; ++i) {
            QByteArray text = stems[random() % std::size(stems)];
            for (int n = int(random() % 6); n > 0; --n)
                text += alphabet[qsizetype(random() % quint32(alphabet.size()))];
            // No path is empty, and QCollator puts an empty text before any other, even one of
            // ignored characters alone.
            if (!text.isEmpty())
                texts.push_back(text);
        }
        for (size_t i = 0; i + 1 < texts.size(); ++i) {
            for (const size_t j : {i + 1, size_t(random() % texts.size())}) {
                const QByteArray &a = texts[i], &b = texts[j];
                SCOPED_TRACE(a.toStdString() + " | " + b.toStdString());
                const QByteArray keyA = KeyOf(*ascii, a), keyB = KeyOf(*ascii, b);
                ASSERT_EQ(Sign(std::string_view(keyA).compare(std::string_view(keyB))),
                          Sign(collator.compare(QString::fromLatin1(a), QString::fromLatin1(b))));
            }
        }
    }
}

TEST(AsciiCollation, NoneForACollatorThatIsNotARankACharacter)
{
    // Letter case weighed after the letters, digits read as numbers, punctuation weighed last:
    // none of them compares two texts by their first differing character.
    QCollator caseSensitive = DevicePathCollator();
    caseSensitive.setCaseSensitivity(Qt::CaseSensitive);
    QCollator numeric = DevicePathCollator();
    numeric.setNumericMode(true);
    QCollator noPunctuation = DevicePathCollator();
    noPunctuation.setIgnorePunctuation(true);
    EXPECT_FALSE(TAsciiCollation::For(caseSensitive));
    EXPECT_FALSE(TAsciiCollation::For(numeric));
    EXPECT_FALSE(TAsciiCollation::For(noPunctuation));
}

} // namespace
