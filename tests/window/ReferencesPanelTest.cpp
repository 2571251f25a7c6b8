// The references panel under the tree: it follows the selection and the edits, highlights the
// reference, cuts long lines around it and copies lines.
#include "window/ReferencesPanel.h"
#include "WindowFixture.h"
#include "model/DevicePaths.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

namespace {

// Reads the panel as the user sees it, through the text its list and heading show, and builds the
// expected map lines.
class ReferencesPanelTest : public WindowTest {
protected:
    QStringList Rows() const
    {
        // Takes the display text of each row from the list's model, so rows scrolled out of view
        // are included.
        QStringList rows;
        const QAbstractItemModel *model = Form->ReferencesPanel->List()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            rows.append(model->index(row, 0).data().toString());
        return rows;
    }
    QString Heading() const { return Form->ReferencesPanel->Heading()->text(); }
    // Opens the server's bracket and leaves closing it to the caller: S1, the id and "].D2.State"
    // give a line with DA.[S1{...}].D2.State in its Tag element.
    QString Tag(const QString &rest) const
    {
        return QStringLiteral("<Item><Tag>DA.[") + rest + QStringLiteral("</Tag></Item>");
    }
};

// Checks the count and the rows for several selections, then after a move and after its undo.
TEST_F(ReferencesPanelTest, FollowsTheSelectionAndTheEdits)
{
    Form->show();
    EXPECT_EQ(Heading(), QStringLiteral("Ссылки"));
    LoadPlant();
    EXPECT_EQ(Form->ReferencesPanel->parentWidget(), Form->TreeSplitter);
    EXPECT_EQ(Form->DeviceTreeView->parentWidget(), Form->TreeSplitter);

    // A server collects the lines of everything below it: S1 has two, one from D1 and one from D2,
    // while Line1 has only its own. An empty path stands for no device, which gives the plain
    // heading without a count.
    const struct {
        QStringList Node;
        QString Heading;
        QStringList Rows;
    } selections[] = {
        {{QStringLiteral("[S1{...}]")},
         QStringLiteral("Ссылок на карте: 2"),
         {QStringLiteral("1: ") +
              Tag(QStringLiteral("S1") + Id + QStringLiteral("].D1.Line1.State")),
          QStringLiteral("2: ") + Tag(QStringLiteral("S1") + Id + QStringLiteral("].D2.State"))}},
        {{QStringLiteral("[S1{...}]"), QStringLiteral("D1"), QStringLiteral("Line1")},
         QStringLiteral("Ссылок на карте: 1"),
         {QStringLiteral("1: ") +
          Tag(QStringLiteral("S1") + Id + QStringLiteral("].D1.Line1.State"))}},
        {{}, QStringLiteral("Ссылки"), {}},
    };
    for (const auto &s : selections) {
        SCOPED_TRACE(s.Heading.toStdString());
        Select(Node(s.Node));
        EXPECT_EQ(Heading(), s.Heading);
        EXPECT_EQ(Rows(), s.Rows);
    }

    // A move leaves its device's lines where the panel shows them, and undo brings them back.
    Select(Node({QStringLiteral("[S2{...}]")}));
    EXPECT_EQ(Heading(), QStringLiteral("Ссылок на карте: 1"));
    // S2 starts with one line and gains the one of D2, so its count goes from 1 to 2.
    MoveOntoS2(QStringLiteral("D2"));
    Select(Node({QStringLiteral("[S2{...}]")}));
    EXPECT_EQ(Heading(), QStringLiteral("Ссылок на карте: 2"));
    // The undo selects the device it brought back, and the panel follows.
    Form->UndoButton->click();
    EXPECT_EQ(Heading(), QStringLiteral("Ссылок на карте: 1"));
    // The row starts with 2 although it is the only one: the number is the line's place in the
    // map, not its place in the list.
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("2: ") +
                                  Tag(QStringLiteral("S1") + Id + QStringLiteral("].D2.State"))});
}

// The map is a single line of filler, a reference and filler, so the panel has to cut both ends
// and keep the reference between them.
TEST_F(ReferencesPanelTest, HighlightsTheReferenceAndKeepsItInViewOfALongLine)
{
    // The filler on each side must be long enough to be cut. If ShownCharacters grows far enough,
    // these lengths have to grow with it.
    const QString head = QString(300, u'x');
    const QString tail = QString(300, u'y');
    WritePlant();
    WriteBytes(MapFile(),
               "\xEF\xBB\xBF" +
                   (head + Tag(QStringLiteral("S1") + Id + QStringLiteral("].D1.State")) + tail +
                    QStringLiteral("\r\n"))
                       .toUtf8());
    Form->LoadButton->click();
    // Boxes from loading this small map are not the subject here.
    Dialogs.Boxes.clear();
    Form->DeviceTreeView->expandAll();
    Select(Node({QStringLiteral("[S1{...}]"), QStringLiteral("D1")}));
    ASSERT_EQ(Rows().size(), 1);
    const QModelIndex row = Form->ReferencesPanel->List()->model()->index(0, 0);
    const QString shown = row.data().toString();
    // The highlight ends with the dot after D1. State is not part of it, because the reference is
    // to the selected device.
    const QString reference = QStringLiteral("DA.[S1") + Id + QStringLiteral("].D1.");
    EXPECT_TRUE(shown.startsWith(QStringLiteral("1: …xxxx"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("yyy…"))) << shown.toStdString();
    // The shown text is "1: " with 3 characters, an ellipsis, the cut piece of ShownCharacters and
    // a second ellipsis.
    EXPECT_EQ(shown.size(), 3 + 1 + TReferencesModel::ShownCharacters + 1);
    // The point is used as a pair: x is the start and y the length of the highlight, counted in
    // the shown text with its number and ellipsis. Offsets into the full line would pick the wrong
    // characters.
    const QPoint highlight = row.data(TReferencesModel::HighlightRole).toPoint();
    EXPECT_EQ(shown.mid(highlight.x(), highlight.y()), reference);
    // This role gives the whole line, without the number, the ellipses or the line break that ends
    // it in the file.
    EXPECT_EQ(row.data(TReferencesModel::LineTextRole).toString().size(),
              head.size() + tail.size() +
                  Tag(QStringLiteral("S1") + Id + QStringLiteral("].D1.State")).size());
}

TEST_F(ReferencesPanelTest, EnterAndDoubleClickCopyALineCtrlCTheSelectedLinesWithNumbers)
{
    Form->show();
    LoadPlant();
    Select(Node({QStringLiteral("[S1{...}]")}));
    QListView *list = Form->ReferencesPanel->List();
    list->setFocus();
    // Row 1 is the second line of S1, the one of D2.
    list->setCurrentIndex(list->model()->index(1, 0));
    QTest::keyClick(list, Qt::Key_Return);
    const QString second = Tag(QStringLiteral("S1") + Id + QStringLiteral("].D2.State"));
    // Return copies the bare line, without the number shown in front of it.
    EXPECT_EQ(QApplication::clipboard()->text(), second);

    // Empties the clipboard so that the text copied by Return cannot pass for the result of the
    // double-click.
    QApplication::clipboard()->clear();
    // visualRect() gives viewport coordinates, which is why the mouse events below go to the
    // viewport and not to the list.
    const QRect first = list->visualRect(list->model()->index(0, 0));
    // A double-click as the system delivers it: a press, then the double-click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first.center());
    const QString firstLine = Tag(QStringLiteral("S1") + Id + QStringLiteral("].D1.Line1.State"));
    EXPECT_EQ(QApplication::clipboard()->text(), firstLine);

    list->selectAll();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    // Ctrl+C keeps the numbers and ends each line with a line break, the last one included.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("1: ") + firstLine + QStringLiteral("\n2: ") + second + u'\n');
    EXPECT_FALSE(Form->State().MapChanged) << "the panel only reads";
}

// The rename's question shows what the rename will do: the previewer the window hands it counts
// the lines the rename then changes.
TEST_F(ReferencesPanelTest, TheRenameQuestionGetsThePreviewOfTheSelectedNode)
{
    // Takes the preview at the moment the window asks for the new name, then answers as the
    // scripted dialogs do.
    struct TPreviewingDialogs : TScriptedDialogs {
        std::vector<TRenamePreview> Previews;
        std::optional<QString> RenameQuery(const QString &caption, const QString &prompt,
                                           const QString &initialValue,
                                           const TRenamePreviewer &previewer) override
        {
            // Looks at the scripted answer without removing it, because InputQuery still has to
            // give it out. An answer without a name has nothing to preview.
            if (!Inputs.empty() && Inputs.front())
                Previews.push_back(previewer.For(*Inputs.front()));
            return InputQuery(caption, prompt, initialValue);
        }
    } dialogs;
    LoadPlant();
    // Set after the load, so the boxes of the load go to the fixture's dialogs and this object
    // sees only the rename.
    Form->SetDialogs(&dialogs);
    Select(Node({QStringLiteral("[S1{...}]")}));
    dialogs.Inputs = {QStringLiteral("S7")};
    Form->RenameSelected();
    ASSERT_EQ(dialogs.Previews.size(), 1u);
    // The two map lines are those of D1 and D2, and the single configuration entry is the server
    // S1 itself. The status line must repeat both numbers after the rename.
    EXPECT_EQ(dialogs.Previews[0].MapLines, 2);
    EXPECT_EQ(dialogs.Previews[0].ConfigEntries, 1);
    EXPECT_EQ(Form->StatusLine->text(),
              QStringLiteral("Изменено строк карты: 2, записей opcclient.conf: 1"));
    EXPECT_EQ(Heading(), QStringLiteral("Ссылок на карте: 2")) << "the panel follows the rename";
}

// The preview under the line follows the typing a moment later; a refused name disables OK and
// says why; OK and Cancel stay as they were.
TEST(RenamePreviewDialog, FollowsTheTypingAndDisablesOkWhileTheNameIsRefused)
{
    // The dialog needs no main window: a state with two map lines and the tree built from them are
    // enough.
    TEditingState state;
    const QString id = QStringLiteral("{6C1F4A97-3E05-4D9B-B2C3-91A7F0D5E26B}");
    state.Map.SetText(QStringLiteral("<Tag>DA.[S1") + id + QStringLiteral("].D1.State</Tag>\r\n") +
                      QStringLiteral("<Tag>DA.[S1") + id + QStringLiteral("].D2.State</Tag>\r\n"));
    BuildDeviceTree(state.Tree, state.Map);
    TDeviceNode *d1 = NodeAt(state.Tree, {QStringLiteral("[S1{...}]"), QStringLiteral("D1")});
    ASSERT_NE(d1, nullptr);
    // Declared before the dialog, whose callback refers to it, so it is destroyed after the
    // dialog.
    const TRenamePreviewer previewer(state, *d1);
    TInputQueryDialog dialog(QStringLiteral("Переименовать элемент"), QStringLiteral("D1: "),
                             QStringLiteral("D1"));
    dialog.SetPreview([&](const QString &typed) { return previewer.For(typed); });
    dialog.show();
    // isHidden() asks about the label's own state and does not depend on whether the dialog is
    // already on screen.
    EXPECT_TRUE(dialog.PreviewLabel()->isHidden()) << "nothing to show for the name as it is";
    EXPECT_TRUE(dialog.OkButton()->isEnabled());

    // Moves the cursor behind the name and drops any selection, so typing x gives D1x and does not
    // replace D1.
    QTest::keyClick(dialog.Edit(), Qt::Key_End);
    QTest::keyClicks(dialog.Edit(), QStringLiteral("x"));
    EXPECT_TRUE(dialog.PreviewLabel()->isHidden()) << "the preview waits for a pause";
    // Runs the event loop until the delayed preview appears, and gives up after the default
    // timeout.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.PreviewLabel()->isVisible(); }));
    // From D1 to D1x nothing is removed, so the marked part of the old line is empty and that of
    // the new line is x. One of the two map lines belongs to D1. The brackets of the map's tags
    // are escaped, or the label would take them for markup.
    EXPECT_EQ(dialog.PreviewLabel()->text(),
              QStringLiteral("<span style=\"white-space:pre\">Будет изменено строк карты: 1, "
                             "записей opcclient.conf: 0<br>1: &lt;Tag&gt;DA.[S1") +
                  id +
                  QStringLiteral("].D1<b style=\"background-color:#ffe68c\"></b>.State&lt;/Tag&gt;"
                                 "<br>→ &lt;Tag&gt;DA.[S1") +
                  id +
                  QStringLiteral("].D1<b style=\"background-color:#ffe68c\">x</b>.State"
                                 "&lt;/Tag&gt;</span>"));

    // setText() followed by a direct call of UpdatePreview() skips the wait. D2 is the name of a
    // sibling and is refused.
    dialog.Edit()->setText(QStringLiteral("D2"));
    dialog.UpdatePreview();
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    EXPECT_EQ(dialog.RefusalLabel()->text(),
              QStringLiteral("Повтор. Введенное значение уже используется"));
    EXPECT_TRUE(dialog.PreviewLabel()->isHidden());
    dialog.Edit()->setText(QStringLiteral("D3"));
    dialog.UpdatePreview();
    // A free name must lift the refusal completely: OK is enabled again and the message
    // disappears.
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    EXPECT_TRUE(dialog.RefusalLabel()->isHidden());
    EXPECT_EQ(dialog.OkButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.CancelButton()->text(), QStringLiteral("Cancel"));
}

} // namespace
