#include "workflows/ChangeLog.h"

#include "errors/MaptagsError.h"

#include <QDir>
#include <QFile>

QString AppendChangeLogEntry(TEditingState &state, IWindowOps &window, const QString &entryText)
{
    const QString line = QString::number(state.ChangeCounter) + entryText;
    window.AppendLog(line);
    state.UnsavedLogLines.append(line);
    ++state.ChangeCounter;
    return line;
}

void WriteChangeLogFile(const QString &path, const QStringList &lines)
{
    QByteArray text;
    for (const QString &line : lines)
        text += line.toUtf8() + '\n';

    QFile file(path);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    const bool created = written;
    written = written && file.write(text) == text.size() && file.flush();
    const QString reason = file.errorString();
    file.close();
    if (written)
        return;
    if (created)
        file.remove();
    throw EMaptagsError(
        QStringLiteral(
            "Изменения сохранены, но не удалось записать протокол изменений:\r\n%1\r\n%2")
            .arg(QDir::toNativeSeparators(path), reason));
}
