/*
 * Checks that the Qt model over a device tree shows the tree's nodes and follows its edits. The
 * tests change the tree itself, the model passes each change on as Qt signals, and a model tester
 * attached to it checks that these signals and the indexes agree. Expected states are compared as
 * text, one line for each row, with the depth as leading spaces. Editing, dropping or removing
 * through the model must fail.
 */
#include "window/DeviceTreeModel.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QStringList Paths = {
    QStringLiteral("DA~[S1{...}]~D1~Sub1"), QStringLiteral("DA~[S1{...}]~D1~Sub2"),
    QStringLiteral("DA~[S1{...}]~D2"),      QStringLiteral("DA~[S2{...}]~D3"),
    QStringLiteral("DA~[S2{...}]~D4~Sub"),
};

// Every row's text under `parent`, depth first, indented by level.
QStringList Dump(const QAbstractItemModel &model, const QModelIndex &parent = {}, int level = 0)
{
    // Reads through the model's public interface alone, so it shows what a view would get.
    QStringList lines;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        lines << QString(level, u' ') + index.data().toString();
        lines += Dump(model, index, level + 1);
    }
    return lines;
}

class DeviceTreeModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        model = std::make_unique<TDeviceTreeModel>(tree);
        // Attached while the tree is still empty, so that building it is checked too. Fatal mode
        // ends the run at the first broken model rule.
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        BuildDeviceTree(tree, Paths);
    }
    void TearDown() override
    {
        // The tester watches the model and the model follows the tree, so they go in this order
        // while the tree still exists.
        tester.reset();
        model.reset();
    }

    // The servers are children of the root "DA": row 0 is S1 and row 1 is S2.
    TDeviceNode *Server(int row) const { return tree.FirstNode()->Child(row); }

    TDeviceTree tree;
    std::unique_ptr<TDeviceTreeModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(DeviceTreeModelTest, ShowsTheTreeInOrder)
{
    EXPECT_EQ(Dump(*model), (QStringList{"DA", " [S1{...}]", "  D1", "   Sub1", "   Sub2", "  D2",
                                         " [S2{...}]", "  D3", "  D4", "   Sub"}));
    TDeviceNode *d4 = Server(1)->Child(1);
    const QModelIndex index = model->IndexFromNode(d4);
    EXPECT_EQ(model->NodeFromIndex(index), d4);
    EXPECT_EQ(index.parent(), model->IndexFromNode(Server(1)));
    EXPECT_EQ(model->IndexFromNode(nullptr), QModelIndex());
}

TEST_F(DeviceTreeModelTest, FollowsEveryEditOfTheTree)
{
    TDeviceNode *s1 = Server(0);
    TDeviceNode *s2 = Server(1);

    // Child numbers below count from the state after the line before. S2 goes from D3, D4 to D3,
    // D4, D5, then D3, D4, D5, D1, and at last D4, D5, D1, D3, which makes D3 number 3.
    tree.AddChild(s2, QStringLiteral("D5"));
    tree.MoveTo(s1->Child(0), s2); // D1 with its sub-devices to the end of S2
    tree.MoveTo(s2->Child(0), s2); // D3 to the end of its own server
    tree.MoveTo(s2->Child(3), s2); // already last: nothing happens
    tree.Delete(s1->Child(0));     // D2
    tree.AddChild(nullptr, QStringLiteral("Second root"));

    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    tree.SetText(s2, QStringLiteral("[S9{...}]"));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), model->IndexFromNode(s2));

    EXPECT_EQ(Dump(*model), (QStringList{"DA", " [S1{...}]", " [S9{...}]", "  D4", "   Sub", "  D5",
                                         "  D1", "   Sub1", "   Sub2", "  D3", "Second root"}));

    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    tree.Clear();
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(model->rowCount(), 0);
    BuildDeviceTree(tree, Paths);
    // The rebuild counts as one reset, not as one insertion for each node.
    EXPECT_EQ(reset.size(), 2);
    // The root, two servers and seven devices and sub-devices.
    EXPECT_EQ(Dump(*model).size(), 10);
}

TEST_F(DeviceTreeModelTest, ItemsDragButNeverEditOrDropThemselves)
{
    const QModelIndex d1 = model->IndexFromNode(Server(0)->Child(0));
    const Qt::ItemFlags flags = model->flags(d1);
    EXPECT_TRUE(flags.testFlag(Qt::ItemIsDragEnabled));
    EXPECT_TRUE(flags.testFlag(Qt::ItemIsSelectable));
    EXPECT_FALSE(flags.testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(model->setData(d1, QStringLiteral("X")));

    // The caller owns the data that mimeData() returns.
    std::unique_ptr<QMimeData> data(model->mimeData({d1}));
    ASSERT_TRUE(data);
    EXPECT_FALSE(
        model->dropMimeData(data.get(), Qt::MoveAction, -1, -1, model->IndexFromNode(Server(1))));
    // A Qt view may remove the source rows after a move by drag; the refusal keeps the nodes in
    // the tree.
    EXPECT_FALSE(model->removeRows(0, 1, model->IndexFromNode(Server(0))));
    EXPECT_EQ(Dump(*model).size(), 10);
}

} // namespace
