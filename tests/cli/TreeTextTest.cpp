// The tree as the CLI prints it as JSON: every name escaped exactly as Qt's JSON writer escapes it.
#include "cli/TreeText.h"
#include "model/DeviceTree.h"
#include "workflows/EditingState.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

TEST(TreeAsJson, NamesAreEscapedAsQtsWriterEscapesThem)
{
    // Most names are written directly as UTF-8; these are the texts where that could go wrong.
    const QString names[] = {
        QStringLiteral("Пульт1"),
        QStringLiteral("quote\" and backslash\\"),
        QStringLiteral("tab\tline\nreturn\rfeed\fback\b"),
        QString(QChar(0x01)) + QStringLiteral("control") + QChar(0x1f),
        QString(QChar(0x7f)) + QStringLiteral("delete and ") + QChar(0x80) + QChar(0xa0),
        QStringLiteral("pair \U0001F600 and BMP \u20ac \uffff"),
        QStringLiteral("lone high ") + QChar(0xd83d) + QStringLiteral(" here"),
        QStringLiteral("lone low ") + QChar(0xde00),
        QStringLiteral("high at the end ") + QChar(0xd83d),
        QStringLiteral("swapped ") + QChar(0xde00) + QChar(0xd83d) + QStringLiteral("x"),
        QStringLiteral("/slash <tag> & 'apostrophe'"),
        QString(),
    };
    TEditingState state;
    // The names go in at the third level, below DA and a server, where a node is expected to be
    // written as a device.
    TDeviceNode *server = state.Tree.AddChild(state.Tree.AddChild(nullptr, QStringLiteral("DA")),
                                              QStringLiteral("[srv1{...}]"));
    for (const QString &name : names)
        state.Tree.AddChild(server, name);
    const QByteArray json = TreeAsJson(state);
    // The searches below look at fragments alone; parsing shows that the output as a whole is
    // well-formed JSON.
    ASSERT_FALSE(QJsonDocument::fromJson(json).isNull()) << json.toStdString();
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        // QJsonDocument takes an array or an object, not a bare string, so the name is wrapped in
        // an array and the two brackets are cut off below: ["Пульт1"] becomes "Пульт1".
        const QByteArray array = QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact);
        const QByteArray expected =
            "{\"kind\":\"device\",\"name\":" + array.sliced(1, array.size() - 2) +
            ",\"children\":[]}";
        EXPECT_TRUE(json.contains(expected)) << json.toStdString();
    }
}

TEST(TreeAsText, ALargeTreeComesInPiecesOfWholeLines)
{
    // Enough devices for several pieces; each line is known beforehand.
    TDeviceTree tree;
    TDeviceNode *server =
        tree.AddChild(tree.AddChild(nullptr, QStringLiteral("DA")), QStringLiteral("[srv1{...}]"));
    QString expected = QStringLiteral("DA\n  [srv1{...}]\n");
    for (int i = 0; i < 20000; ++i) {
        // Padded with zeros to five digits: 7 gives Пульт00007.
        const QString name = QStringLiteral("Пульт%1").arg(i, 5, 10, QChar(u'0'));
        TDeviceNode *device = tree.AddChild(server, name);
        tree.AddChild(device, QStringLiteral("Линия"));
        expected += QStringLiteral("    ") + name + QStringLiteral("\n      Линия\n");
    }
    QStringList pieces;
    WriteTreeAsText(tree, [&pieces](const QString &piece) { pieces << piece; });
    // The size of a piece is left open; more than two of them shows that the text was not handed
    // over in one go.
    EXPECT_GT(pieces.size(), 2);
    for (const QString &piece : pieces)
        EXPECT_TRUE(piece.endsWith(u'\n'));
    EXPECT_EQ(pieces.join(QString()), expected);
    // The form that returns one string must match the joined pieces.
    EXPECT_EQ(TreeAsText(tree), expected);
}

} // namespace
