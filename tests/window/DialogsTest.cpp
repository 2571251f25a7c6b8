/*
 * Drives real Qt dialogs and checks both what they show and what the caller gets back. A modal
 * call blocks, so a test first queues a zero timer that will inspect the box and press a key, and
 * only then opens the dialog; the key closes it and the call returns the result. The shortening of
 * large texts is checked in a shown box and also directly on the function that does it. Several
 * tests expect English button texts, so the test that installs translations must take them out
 * again.
 */
#include "window/Dialogs.h"
#include "support/AppTitle.h"
#include "support/Translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

// Runs `check` on the modal box once it is up, then presses `key` on it.
void WhenModal(const std::function<void(QWidget *)> &check, Qt::Key key)
{
    // Call this before opening the dialog: the timer fires inside the dialog's own event loop. The
    // lambda copies its arguments because this function has returned by then, but whatever `check`
    // itself refers to must live until the dialog closes.
    QTimer::singleShot(0, [=] {
        QWidget *modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        check(modal);
        QTest::keyClick(modal, key);
    });
}

// The same for a message box; `shown` tells that the box came up.
void WhenMessageBox(const std::function<void(QMessageBox *)> &check, Qt::Key key, bool &shown)
{
    // `check` is copied for the same reason, while `shown` refers to the caller's flag. Callers
    // test that flag afterwards, since expectations inside a check that did not run would go
    // unnoticed.
    WhenModal(
        [check, &shown](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr);
            shown = true;
            check(box);
        },
        key);
}

TEST(QtDialogsTest, MessageBoxesAsTheWindowAsksForThem)
{
    QWidget window;
    window.show();
    TQtDialogs dialogs(&window);

    // Esc must give the answer that declines: Cancel, or No for a Yes/No box, which has no Cancel.
    // With OK alone it gives OK. Enter gives the default button, so Cancel as default turns Enter
    // into a Cancel.
    const struct {
        const char *what;
        TMsgKind kind;
        TMsgButtons buttons;
        TMsgResult defaultButton;
        QMessageBox::StandardButtons qtButtons;
        Qt::Key key;
        TMsgResult result;
    } cases[] = {
        {"OK alone, Esc", TMsgKind::Application, TMsgButtons::OK, TMsgResult::OK, QMessageBox::Ok,
         Qt::Key_Escape, TMsgResult::OK},
        {"OK/Cancel, Esc", TMsgKind::TopMost, TMsgButtons::OKCancel, TMsgResult::OK,
         QMessageBox::Ok | QMessageBox::Cancel, Qt::Key_Escape, TMsgResult::Cancel},
        {"OK/Cancel, Enter on the default Cancel", TMsgKind::TopMost, TMsgButtons::OKCancel,
         TMsgResult::Cancel, QMessageBox::Ok | QMessageBox::Cancel, Qt::Key_Return,
         TMsgResult::Cancel},
        {"Yes/No, Esc", TMsgKind::TopMost, TMsgButtons::YesNo, TMsgResult::Yes,
         QMessageBox::Yes | QMessageBox::No, Qt::Key_Escape, TMsgResult::No},
        {"Yes/No, Enter on the default Yes", TMsgKind::Application, TMsgButtons::YesNo,
         TMsgResult::Yes, QMessageBox::Yes | QMessageBox::No, Qt::Key_Return, TMsgResult::Yes},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TMessageBox box;
        box.Kind = c.kind;
        box.Text = QStringLiteral("Первая строка \r\nвторая");
        box.Icon = TMsgIcon::Question;
        box.Buttons = c.buttons;
        box.DefaultButton = c.defaultButton;
        bool checked = false;
        WhenMessageBox(
            [&](QMessageBox *shown) {
                EXPECT_EQ(shown->windowTitle(), ApplicationTitle());
                // CR LF becomes a single line feed; the space before it stays.
                EXPECT_EQ(shown->text(), QStringLiteral("Первая строка \nвторая"));
                EXPECT_EQ(shown->icon(), QMessageBox::Question);
                EXPECT_EQ(shown->standardButtons(), c.qtButtons);
                EXPECT_EQ(shown->parentWidget(), &window);
                EXPECT_EQ(shown->windowFlags().testFlag(Qt::WindowStaysOnTopHint),
                          c.kind == TMsgKind::TopMost);
            },
            c.key, checked);
        // Blocks until the queued key closes the box.
        EXPECT_EQ(dialogs.ShowMessage(box), c.result);
        EXPECT_TRUE(checked);
    }
}

TEST(QtDialogsTest, AnOfferToShowTheChangesKeepsTheBoxAndItsButtons)
{
    QWidget window;
    window.show();
    TQtDialogs dialogs(&window);
    TMessageBox box;
    box.Text = QStringLiteral("Сохранить изменения?");
    box.Icon = TMsgIcon::Question;
    box.Buttons = TMsgButtons::OKCancel;

    // "Изменения…" shows the changes and brings the same box back; its own buttons answer.
    for (const auto &keyAndResult : {std::pair{Qt::Key_Escape, TMsgResult::Cancel},
                                     std::pair{Qt::Key_Return, TMsgResult::OK}}) {
        // Plain names: the lambda below captures the key, which a structured binding cannot be.
        const Qt::Key key = keyAndResult.first;
        const TMsgResult result = keyAndResult.second;
        // Counts the calls that show the changes.
        int shown = 0;
        QStringList buttons;
        // This timer meets the first box, notes its buttons and clicks the one for the changes.
        // That ends the first box, the callback runs, and the box comes up again.
        QTimer::singleShot(0, [&] {
            auto *modal = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(modal, nullptr);
            for (QAbstractButton *button : modal->buttons())
                buttons << button->text();
            QAbstractButton *changes = nullptr;
            for (QAbstractButton *button : modal->buttons())
                if (button->text() == QStringLiteral("Изменения…"))
                    changes = button;
            ASSERT_NE(changes, nullptr);
            // Queued before the click, so that it fires in the box brought back. The count of 1
            // there proves that the changes were shown in between.
            WhenModal(
                [&](QWidget *again) {
                    EXPECT_EQ(shown, 1);
                    EXPECT_EQ(qobject_cast<QMessageBox *>(again)->text(),
                              QStringLiteral("Сохранить изменения?"));
                },
                key);
            QTest::mouseClick(changes, Qt::LeftButton);
        });
        EXPECT_EQ(dialogs.ShowMessageOfferingChanges(box, [&] { ++shown; }), result);
        // The box came up twice, but its own button ended the second pass without showing the
        // changes again.
        EXPECT_EQ(shown, 1);
        // Sorted, so that the check does not hang on the order in which Qt lists the buttons.
        buttons.sort();
        EXPECT_EQ(buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("OK"),
                                        QStringLiteral("Изменения…")}))
            << buttons.join(u'|').toStdString();
    }
}

TEST(QtDialogsTest, ATextTooLargeForABoxIsShortenedWithTheWholeInItsDetails)
{
    // The load's question about 3,000 unused servers: their list is one line of 68,999
    // characters.
    QStringList hosts;
    // Each host has 22 characters, as in "opc-000001.plant.local"; 3000 of them with 2999 commas
    // make 68,999.
    for (int i = 1; i <= 3000; ++i)
        hosts << QStringLiteral("opc-%1.plant.local").arg(i, 6, 10, QChar(u'0'));
    const QString list = hosts.join(u',');
    TMessageBox box;
    box.Text = QStringLiteral("Обнаружены серверы:\r\n") + list +
               QStringLiteral("\r\nУдалить их из конфигурации?");
    box.Icon = TMsgIcon::Warning;
    box.Buttons = TMsgButtons::OKCancel;

    QWidget window;
    window.show();
    TQtDialogs dialogs(&window);
    bool checked = false;
    WhenMessageBox(
        [&](QMessageBox *shown) {
            // The list up to the last whole host within the limit; the question stays whole.
            const QStringList lines = shown->text().split(u'\n');
            // Stops here on another count, as the lines below are read by index.
            ASSERT_EQ(lines.size(), 3);
            EXPECT_EQ(lines[0], QStringLiteral("Обнаружены серверы:"));
            // Four hosts with their commas take 4 * 23 = 92 characters, and a fifth would bring
            // the line to 115. The cut falls after the fourth comma, which stays before the
            // ellipsis.
            EXPECT_EQ(lines[1], list.left(92) + QStringLiteral("…"));
            EXPECT_EQ(lines[2], QStringLiteral("Удалить их из конфигурации?"));
            // The details hold the whole text, with its line ends changed like those of the box.
            // The replacement works on a copy, because replace() changes the string it is called
            // on.
            EXPECT_EQ(shown->detailedText(),
                      QString(box.Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            // The box fits the screen it is on.
            const QRect screen = shown->screen()->availableGeometry();
            EXPECT_LE(shown->width(), screen.width());
            EXPECT_LE(shown->height(), screen.height());
        },
        Qt::Key_Escape, checked);
    EXPECT_EQ(dialogs.ShowMessage(box), TMsgResult::Cancel);
    EXPECT_TRUE(checked);
}

TEST(QtDialogsTest, BoxTextsAreShortenedOnlyWhereTooLarge)
{
    // One character over the limit, the smallest width that must be cut.
    const QString wide(MaxBoxLineLength + 1, u'x');
    QStringList manyLines;
    for (int i = 1; i <= 30; ++i)
        manyLines << QString::number(i);
    QStringList keptLines = manyLines.mid(0, 12);
    keptLines << QStringLiteral("…") << manyLines.mid(19);
    const QString pair = QString::fromUtf8("\xF0\x9F\x94\xA7");
    // One character outside the basic plane takes two UTF-16 units, so this text is one unit over
    // the limit and the limit falls between the two. The cut must step back by one, or half a
    // character would be left.
    const QString pairAcrossTheLimit = QString(MaxBoxLineLength - 1, u'y') + pair;
    const QString ellipsis = QStringLiteral("…");
    // Cutting at this comma would leave just "a,", so the line is cut at the limit instead.
    const QString earlyComma = QStringLiteral("a,") + wide;
    const struct {
        const char *what;
        // An empty `whole` means that nothing was left out and no details are needed; a mere
        // change of line ends does not count. Where something was cut, `whole` has the full text
        // with plain line feeds.
        QString text, shown, whole;
    } cases[] = {
        {"short lines, CR LF", QStringLiteral("a\r\nb, c"), QStringLiteral("a\nb, c"), {}},
        {"a line of the limit",
         QString(MaxBoxLineLength, u'x'),
         QString(MaxBoxLineLength, u'x'),
         {}},
        {"a wide line without a comma or space", wide, wide.left(MaxBoxLineLength) + ellipsis,
         wide},
        {"a comma too early to cut at", earlyComma, earlyComma.left(MaxBoxLineLength) + ellipsis,
         earlyComma},
        {"a surrogate pair at the limit", pairAcrossTheLimit,
         pairAcrossTheLimit.left(MaxBoxLineLength - 1) + ellipsis, pairAcrossTheLimit},
        {"many lines", manyLines.join(QStringLiteral("\r\n")), keptLines.join(u'\n'),
         manyLines.join(u'\n')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const TBoxText text = BoxDisplayText(c.text);
        EXPECT_EQ(text.Shown, c.shown);
        EXPECT_EQ(text.Whole, c.whole);
    }
}

TEST(QtDialogsTest, InputQueryReturnsTheEditedValueOrNothing)
{
    QWidget window;
    window.show();
    TQtDialogs dialogs(&window);

    WhenModal(
        [](QWidget *modal) {
            auto *edit = modal->findChild<QLineEdit *>();
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(modal->windowTitle(), QStringLiteral("Переименовать элемент"));
            // The old value comes up selected, so the typed text replaces it: "Pult 2" and not
            // "D1Pult 2".
            EXPECT_EQ(edit->selectedText(), QStringLiteral("D1"));
            QTest::keyClicks(edit, QStringLiteral("Pult 2"));
        },
        Qt::Key_Return);
    EXPECT_EQ(dialogs.InputQuery(QStringLiteral("Переименовать элемент"), QStringLiteral("D1: "),
                                 QStringLiteral("D1")),
              QStringLiteral("Pult 2"));

    // Esc gives no value at all, which the caller can tell from an empty one.
    WhenModal([](QWidget *) {}, Qt::Key_Escape);
    EXPECT_EQ(dialogs.InputQuery(QStringLiteral("Переименовать элемент"), QStringLiteral("D1: "),
                                 QStringLiteral("D1")),
              std::nullopt);
}

TEST(InputQueryDialogTest, PromptEditAndButtons)
{
    // Not shown here; its parts are read straight after construction.
    TInputQueryDialog dialog(QStringLiteral("Переименовать элемент"), QStringLiteral("D1: "),
                             QStringLiteral("D1"));
    EXPECT_EQ(dialog.Prompt()->text(), QStringLiteral("D1: "));
    EXPECT_EQ(dialog.Edit()->maxLength(), 255);
    EXPECT_EQ(dialog.Edit()->text(), QStringLiteral("D1"));
    EXPECT_EQ(dialog.Edit()->selectedText(), QStringLiteral("D1"));
    EXPECT_EQ(dialog.OkButton()->text(), QStringLiteral("OK"));
    EXPECT_TRUE(dialog.OkButton()->isDefault());
    EXPECT_EQ(dialog.CancelButton()->text(), QStringLiteral("Cancel"));

    // The line edit cuts a text set by code to its maximum length too, so 300 characters become
    // 255.
    dialog.Edit()->setText(QString(300, u'x'));
    EXPECT_EQ(dialog.Value().size(), 255);
}

// On a Russian desktop Qt's own buttons read Russian, and the rename dialog keeps its "OK" and
// "Cancel".
TEST(InputQueryDialogTest, QtTranslationsLeaveTheRenameButtonsAsDesigned)
{
    ASSERT_TRUE(InstallQtTranslations(*qApp, QLocale(QLocale::Russian, QLocale::Russia)));
    // Made after the translators are installed, so that its buttons take the Russian texts; the
    // '&' marks the shortcut letter.
    QMessageBox box(QMessageBox::Question, QString(), QString(),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Да"));
    EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("&Нет"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Отмена"));
    TInputQueryDialog dialog(QStringLiteral("Переименовать элемент"), QStringLiteral("D1: "),
                             QStringLiteral("D1"));
    EXPECT_EQ(dialog.OkButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.CancelButton()->text(), QStringLiteral("Cancel"));
    // The translators are found as children of the application. Left installed, they would turn
    // the "OK" and "Cancel" expected by other tests in this process into Russian. findChildren()
    // returns a list of its own, so deleting inside the loop does not disturb it.
    for (QTranslator *translator : qApp->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

} // namespace
