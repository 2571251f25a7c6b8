// The window's layout from its minimum size up, and the look of disabled buttons under the
// program's style.
#include "WindowFixture.h"

#include "support/Style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>

namespace {

// Measures the window as laid out and as drawn. One test resizes it from the minimum up and checks
// the child controls against the window's edges, their captions and one another. The other puts
// the program's style on the application and compares buttons by their darkest pixel, found by
// DarkestLightness(). Style and palette belong to the whole application, so that test puts the
// earlier ones back at its end.
TEST_F(WindowTest, NoTwoControlsOverlapFromTheMinimumSizeUp)
{
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Form->resize(300, 200);
    // 300 x 200 is too small on purpose: the window must stop at its minimum.
    EXPECT_EQ(Form->size(), TMainWindow::MinimumClient);

    const QSize sizes[] = {TMainWindow::MinimumClient, QSize(818, 598), QSize(1600, 1000),
                           QSize(2400, 1300)};
    for (const QSize size : sizes) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        Form->resize(size);
        ASSERT_EQ(Form->size(), size);
        // Direct children only, because the inner parts of a control, such as the tree's viewport,
        // overlap it by nature.
        const QList<QWidget *> controls =
            Form->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_GE(controls.size(), 14);
        for (const QWidget *control : controls) {
            const std::string name = control->objectName().toStdString();
            EXPECT_TRUE(control->isVisible()) << name;
            EXPECT_TRUE(QRect(QPoint(), size).contains(control->geometry())) << name;
            // A caption fits its control.
            QString caption;
            if (const auto *label = qobject_cast<const QLabel *>(control))
                caption = label->text();
            if (const auto *button = qobject_cast<const QAbstractButton *>(control))
                caption = button->text();
            // A control that is neither label nor button leaves the caption empty, which measures
            // 0 and passes.
            EXPECT_LE(control->fontMetrics().horizontalAdvance(caption), control->width()) << name;
            EXPECT_GE(control->height(), 16) << name;
            for (const QWidget *other : controls) {
                if (other == control)
                    continue;
                // Edges may touch: a control covering x from 0 to 9 and one starting at 10 share
                // no pixel.
                EXPECT_FALSE(control->geometry().intersects(other->geometry()))
                    << name << " overlaps " << other->objectName().toStdString();
            }
        }
        // The tree keeps room for a few rows.
        EXPECT_GE(Form->DeviceTreeView->height(), 120);
    }
}

// The darkest pixel of a widget as drawn: its text, on these light buttons.
int DarkestLightness(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    // Lightness runs from 0 for black to 255 for white, so the search starts at the top and can
    // only go down.
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            darkest = std::min(darkest, image.pixelColor(x, y).lightness());
    return darkest;
}

TEST_F(WindowTest, DisabledButtonsLookDisabledUnderTheStyle)
{
    const QString styleBefore = QApplication::style()->name();
    const QPalette paletteBefore = QApplication::palette();
    ASSERT_TRUE(TrySetStyle(QStringLiteral("Iceberg Classico"), [](const QString &) {}));
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));

    // Two buttons alike but for being enabled; the window's own ones start disabled.
    QPushButton enabled(Form->SaveButton->text(), Form.get());
    enabled.setGeometry(Form->SaveButton->geometry().translated(0, 300));
    enabled.show();
    ASSERT_FALSE(Form->SaveButton->isEnabled());
    ASSERT_FALSE(Form->UndoButton->isEnabled());
    const int enabledText = DarkestLightness(&enabled);
    EXPECT_LT(enabledText, 80);
    for (QWidget *button :
         {static_cast<QWidget *>(Form->SaveButton), static_cast<QWidget *>(Form->UndoButton),
          static_cast<QWidget *>(Form->RedoButton)}) {
        SCOPED_TRACE(button->objectName().toStdString());
        // The limit moves with the enabled text: if that measures 20, a disabled button's darkest
        // pixel must be above 80.
        EXPECT_GT(DarkestLightness(button), enabledText + 60);
        // What the style resolves for the button's text when disabled is lighter too.
        EXPECT_GT(button->palette().color(QPalette::Disabled, QPalette::ButtonText).lightness(),
                  button->palette().color(QPalette::Active, QPalette::ButtonText).lightness());
    }

    // The palette goes last, since setting a style can bring a palette of its own. Without these
    // lines later tests in the same process would run under the changed look.
    qApp->setStyleSheet(QString());
    QApplication::setStyle(QStyleFactory::create(styleBefore));
    QApplication::setPalette(paletteBefore);
}

} // namespace
