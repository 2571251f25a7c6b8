/*
 * Checks the looks and language set up for the application: finding a style by name, applying it,
 * and Qt's Russian texts. The palette, style sheet and translators belong to the one QApplication,
 * so what a test sets stays for those run after it.
 */
#include "support/Style.h"
#include "support/Translations.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

TEST(StyleTest, FoundByNameInAnyCase)
{
    for (const char *name : {"Iceberg Classico", "iceberg classico", "ICEBERG CLASSICO"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(FindStyleResource(QString::fromLatin1(name)).isEmpty());
    }
    // Only case is forgiven: a part of the name, a lost space or a trailing one finds nothing.
    for (const char *name : {"Iceberg", "IcebergClassico", "Iceberg Classico ", ""}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(FindStyleResource(QString::fromLatin1(name)).isEmpty());
    }
}

TEST(StyleTest, AppliedOverFusion)
{
    QStringList missing;
    EXPECT_TRUE(TrySetStyle(QStringLiteral("iceberg CLASSICO"),
                            [&](const QString &text) { missing << text; }));
    EXPECT_TRUE(missing.isEmpty());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0xE8, 0xEE, 0xF4));
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("QTreeView")));
}

TEST(StyleTest, AMissingStyleIsReportedOnceAndChangesNothing)
{
    // Clears a sheet left by an earlier test; otherwise the last check could not tell that the
    // failed call set none.
    qApp->setStyleSheet(QString());
    QStringList missing;
    EXPECT_FALSE(
        TrySetStyle(QStringLiteral("Glacier"), [&](const QString &text) { missing << text; }));
    EXPECT_EQ(missing, QStringList{QStringLiteral("Style 'Glacier' not found")});
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

TEST(TranslationsTest, RussianStandardButtons)
{
    ASSERT_TRUE(InstallQtTranslations(*qApp, QLocale(QLocale::Russian, QLocale::Russia)));
    // Qt looks up its standard button texts in this context.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Да"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&No"), QStringLiteral("&Нет"));
}

} // namespace
