#include "model/PackedTexts.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

QString NameOf(int i)
{
    return QStringLiteral("Устройство%1").arg(i, 7, 10, QLatin1Char('0'));
}

// Texts that share a block stay whole, and end in a zero, after the packer and most of their
// neighbours are gone: the block lives on with the last text in it.
TEST(PackedTexts, TextsOutliveThePackerAndTheirNeighbours)
{
    constexpr int count = 5000; // some 80,000 characters: many blocks
    std::vector<QString> kept;
    {
        TPackedTexts packer;
        std::vector<QString> all;
        for (int i = 0; i < count; ++i)
            all.push_back(packer.Pack(NameOf(i)));
        for (int i = 0; i < count; i += 97)
            kept.push_back(all[size_t(i)]);
    }
    for (size_t k = 0; k < kept.size(); ++k) {
        const QString &text = kept[k];
        EXPECT_EQ(text, NameOf(int(k) * 97));
        EXPECT_EQ(text.utf16()[text.size()], u'\0');
    }
}

// A text changed anywhere gets characters of its own; the texts beside it in the block, and the
// copies of the one changed, keep theirs.
TEST(PackedTexts, AChangedTextLeavesItsNeighboursAlone)
{
    TPackedTexts packer;
    QString first = packer.Pack(u"ab");
    const QString second = packer.Pack(u"cd");
    const QString copyOfFirst = first;

    first.append(u"XYZ");
    first[0] = u'a';
    first.prepend(u'<');

    EXPECT_EQ(first, u"<abXYZ");
    EXPECT_EQ(copyOfFirst, u"ab");
    EXPECT_EQ(second, u"cd");
    EXPECT_EQ(packer.Pack(u"ef"), u"ef");
    EXPECT_EQ(second, u"cd");
}

// Once a text is the last one holding its block, a change may use the block's room after it;
// the texts packed later come from another block.
TEST(PackedTexts, TheLastTextOfABlockMayGrowInIt)
{
    std::optional<TPackedTexts> packer(std::in_place);
    QString last = packer->Pack(u"ab");
    std::optional<QString> neighbour = packer->Pack(u"cd");
    packer->Release();
    neighbour.reset();

    last.append(u"XYZ");
    const QString next = packer->Pack(u"ef");
    packer.reset();

    EXPECT_EQ(last, u"abXYZ");
    EXPECT_EQ(next, u"ef");
}

TEST(PackedTexts, EmptyAndLongTextsAreTheirOwn)
{
    TPackedTexts packer;
    const QString empty = packer.Pack(u"");
    const QString longText = packer.Pack(QString(1000, u'x'));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(longText, QString(1000, u'x'));
    EXPECT_EQ(packer.Pack(u"a"), u"a");
}

} // namespace
