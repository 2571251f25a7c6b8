/*
 * Turns the path box text into a map path, derives the configuration and backup names from it, and
 * converts between hosts, tree node texts and map references. The free functions share no state;
 * TCommaTextWriter counts its entries from one Add to the next until Finish closes the list.
 */
#include "workflows/PathRules.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// The path box's own cutting: a leading quote ends at the next quote; otherwise the first
// space or control character outside quotes ends the name.
QString CutFileName(const QString &text)
{
    if (text.startsWith(u'"')) {
        const qsizetype close = text.indexOf(u'"', 1);
        return close < 0 ? text.mid(1) : text.mid(1, close - 1);
    }
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c.unicode() <= 0x20)
            return text.left(i);
    }
    return text;
}

bool NeedsQuotes(const QString &entry)
{
    for (const QChar c : entry) {
        if ((c.unicode() >= 0x01 && c.unicode() <= 0x20) || c == u',' || c == u'"')
            return true;
    }
    return false;
}

} // namespace

QString FileNameFromPathBox(const QString &boxText)
{
    QString text = boxText;
    // Where "/" alone separates, a Windows-style "\" is read as one; Windows takes both itself.
    if (QDir::separator() == u'/')
        text.replace(u'\\', u'/');
    const QFileInfo info(text);
    // Existence is tested before any cutting, so an existing file "my map.conf" keeps its space,
    // while a missing one is cut to "my".
    if (!text.isEmpty() && info.exists()) {
        // The added separator makes FolderPart return this folder itself, so opcclient.conf is
        // looked for inside it, not beside it.
        if (info.isDir())
            return text + QDir::separator();
        return text;
    }
    return CutFileName(text);
}

QString FolderPart(const QString &path)
{
    const qsizetype last =
        std::max({path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'), path.lastIndexOf(u':')});
    return path.left(last + 1);
}

QString ConfigPathFor(const QString &mapPath)
{
    return FolderPart(mapPath) + QStringLiteral("opcclient.conf");
}

QString BackupFolderFor(const QString &mapPath)
{
    return FolderPart(mapPath) + QStringLiteral("backup");
}

QString BackupTimeStamp(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("ddMMyyHHmmss"));
}

QString FreeBackupName(const QString &backupFolder, const QString &prefix, const QString &stamp,
                       const QString &extension)
{
    const QString stem = backupFolder + u'/' + prefix + stamp;
    QString name = stem + extension;
    // exists() follows links and is false for a dangling one, so isSymLink() is needed to count
    // that name as taken.
    for (int n = 1; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = stem + u'_' + QString::number(n) + extension;
    return name;
}

void TCommaTextWriter::Add(const QString &entry)
{
    if (FCount++ > 0)
        FText += u',';
    if (!NeedsQuotes(entry)) {
        FText += entry;
        return;
    }
    FText += u'"';
    for (const QChar c : entry) {
        FText += c;
        if (c == u'"')
            FText += u'"';
    }
    FText += u'"';
}

void TCommaTextWriter::Finish()
{
    // One entry that added no text was an empty one; without the quotes it would read as an empty
    // list. Two empty entries already show as ",".
    if (FCount == 1 && FText.size() == FStart)
        FText += QStringLiteral("\"\"");
}

QString CommaText(const QStringList &entries)
{
    QString text;
    TCommaTextWriter writer(text);
    for (const QString &entry : entries)
        writer.Add(entry);
    writer.Finish();
    return text;
}

QString HostOfServerNode(const QString &nodeText)
{
    // Undoes ServerNodeText: "[srv9{...}]" is cut to "[srv9", then to "srv9".
    const qsizetype brace = nodeText.indexOf(u'{');
    return (brace < 0 ? nodeText : nodeText.left(brace)).mid(1);
}

QString ServerNodeText(const QString &host)
{
    return u'[' + host + QStringLiteral("{...}]");
}

QString ServerReferenceLead(const QString &host)
{
    // The closing "{" keeps a search for srv1 from matching srv10.
    return QStringLiteral("DA.[") + host + u'{';
}
