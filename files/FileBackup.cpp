#include "files/FileBackup.h"

#include <QByteArray>
#include <utility>

TFileBackup::TFileBackup(QString source, const TNativeFolder &folder, QString name)
    : FSource(std::move(source)), FFolder(&folder), FName(std::move(name))
{}

std::error_code TFileBackup::Make()
{
    // A link is a snapshot only if the save's rename leaves it as the file's one name: a regular
    // file (at the end of its chain of symbolic links, as the save replaces it) with no other.
    const TNativeInfo source = NativeInfo(FSource, false);
    const bool linked = source.Regular && source.Links == 1 && !FFolder->LinkFrom(FSource, FName);
    return linked ? std::error_code() : Copy(FSource, *FFolder, FName);
}

std::error_code TFileBackup::Copy(const QString &source, const TNativeFolder &folder,
                                  const QString &name)
{
    TNativeFile from;
    if (const std::error_code error = TNativeFile::OpenToRead(source, from))
        return error;
    return folder.WriteNew(name, from.Info().Mode & 0777, [&](TNativeFile &to) {
        QByteArray piece(1 << 20, Qt::Uninitialized);
        for (;;) {
            std::int64_t got = 0;
            if (const std::error_code error = from.Read(piece.data(), piece.size(), got))
                return error;
            if (got == 0)
                return std::error_code();
            if (const std::error_code error = to.Write(QByteArrayView(piece.constData(), got)))
                return error;
        }
    });
}

void TFileBackup::Detach(const QString &source, const TNativeFolder &folder, const QString &name)
{
    const TNativeInfo file = NativeInfo(source, true);
    const TNativeInfo backup = folder.InfoOf(name);
    if (!file.Exists || !backup.Exists || file.Device != backup.Device ||
        file.Inode != backup.Inode)
        return;
    // The copy takes the backup's name only once complete.
    const QString copy = name + QStringLiteral(".copy");
    folder.Remove(copy);
    if (Copy(source, folder, copy) || folder.Rename(copy, name))
        folder.Remove(name);
}
