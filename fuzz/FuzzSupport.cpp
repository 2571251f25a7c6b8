/*
 * Gives fuzz targets files in one temporary folder, made at the first call and shared by later
 * ones, so writing a name again replaces the previous input's bytes.
 */
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

QString ScratchPath(const QString &name)
{
    static const QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists()
                                          ? QStringLiteral("/dev/shm/maptags-fuzz-XXXXXX")
                                          : QDir::tempPath() +
                                                QStringLiteral("/maptags-fuzz-XXXXXX"));
    FUZZ_CHECK(folder.isValid());
    return folder.filePath(name);
}

QString WriteScratch(const QString &name, const QByteArray &bytes)
{
    const QString path = ScratchPath(name);
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
    // The file closes on return, which flushes its buffer before the caller can open path.
    return path;
}
