#include "model/AsciiCollation.h"

#include <algorithm>
#include <vector>

std::optional<TAsciiCollation> TAsciiCollation::For(const QCollator &collator)
{
    // A numeric collator compares runs of digits as numbers, and one that ignores punctuation
    // weighs it only where all else is equal: neither is a rank a character.
    if (collator.numericMode() || collator.ignorePunctuation())
        return std::nullopt;
    const auto text = [](int c) { return QString(QChar(char16_t(c))); };
    std::vector<int> counted;
    TAsciiCollation ascii;
    // An ignored character leaves a text as it was (beside a letter: QCollator puts an empty text
    // before every other, ignored characters or not).
    const QString letter = QStringLiteral("a");
    for (int c = 0; c < 128; ++c) {
        if (collator.compare(text(c) + letter, letter) != 0)
            counted.push_back(c);
    }
    std::stable_sort(counted.begin(), counted.end(),
                     [&](int a, int b) { return collator.compare(text(a), text(b)) < 0; });
    int rank = 0;
    for (size_t i = 0; i < counted.size(); ++i) {
        if (i == 0 || collator.compare(text(counted[i - 1]), text(counted[i])) != 0)
            ++rank;
        ascii.FRank[size_t(counted[i])] = quint8(rank);
    }
    // Each character one element, compared on its first level alone: two texts of two
    // characters then compare as their ranks in turn. Checked with the lowest and the highest
    // rank behind every pair of characters, where a case or accent weighed on a later level (a
    // case-sensitive collator), a contraction or an expansion would show.
    const int low = counted.front(), high = counted.back();
    const auto sign = [](int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; };
    const auto rankOf = [&ascii](int c) { return int(ascii.FRank[size_t(c)]); };
    for (const int a : counted) {
        for (const int b : counted) {
            const std::pair<int, int> tails[] = {{low, high}, {high, low}, {low, low}, {b, a}};
            for (const auto &[u, v] : tails) {
                const int expected = rankOf(a) != rankOf(b) ? sign(rankOf(a) - rankOf(b))
                                                            : sign(rankOf(u) - rankOf(v));
                if (sign(collator.compare(text(a) + text(u), text(b) + text(v))) != expected)
                    return std::nullopt;
            }
        }
    }
    return ascii;
}

void TAsciiCollation::AppendKey(QByteArrayView ascii, QByteArray &keys) const
{
    for (const char c : ascii) {
        if (const quint8 rank = FRank[size_t(quint8(c))])
            keys.append(char(rank));
    }
}
