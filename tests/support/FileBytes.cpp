/*
 * Reads and writes whole files for tests, turning a failure to open into a test failure.
 */
#include "FileBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Does not stop the test: the caller goes on with empty bytes.
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A fatal assertion returns from this function only, so the calling test continues.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
}

QString MissingFileReason(const QString &path)
{
#ifdef Q_OS_WIN
    QFile file(path);
    EXPECT_FALSE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.errorString();
#else
    Q_UNUSED(path);
    return QStringLiteral("No such file or directory");
#endif
}
