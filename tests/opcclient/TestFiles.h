#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

inline QString fixturePath(const QString &name)
{
    return QStringLiteral(MAPTAGS_TEST_DATA_DIR "/") + name;
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A fresh folder per test; files are written into it and loaded from it.
class TempFolderTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return FDir.filePath(name); }

    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        writeBytes(path(name), bytes);
        return path(name);
    }

    QString copyFixture(const QString &name) const
    {
        return writeFile(name, readBytes(fixturePath(name)));
    }

private:
    QTemporaryDir FDir;
};
