#include "cli/CliCommand.h"

TCommandParse ParseCliCommand(const QString &name, const QStringList &arguments,
                              const QString &source)
{
    using TKind = TCliCommand::TKind;
    const struct {
        const char16_t *Name;
        TKind Kind;
        qsizetype ArgumentCount;
    } commands[] = {
        {u"list", TKind::List, 0},
        {u"check", TKind::Check, 0},
        {u"rename-server", TKind::RenameServer, 2},
        {u"rename-device", TKind::RenameDevice, 2},
        {u"move-device", TKind::MoveDevice, 2},
        {u"remove-unused-servers", TKind::RemoveUnusedServers, 0},
        {u"refs", TKind::Refs, 1},
    };
    for (const auto &command : commands) {
        if (name != QStringView(command.Name))
            continue;
        if (arguments.size() != command.ArgumentCount)
            return {std::nullopt,
                    QStringLiteral("%1: %2 takes %3 argument(s) after the map, not %4")
                        .arg(source, name)
                        .arg(command.ArgumentCount)
                        .arg(arguments.size())};
        return {TCliCommand{command.Kind, arguments, source}, {}};
    }
    return {std::nullopt, QStringLiteral("%1: unknown command \"%2\"").arg(source, name)};
}

bool IsEdit(const TCliCommand &command)
{
    return command.Kind != TCliCommand::TKind::List && command.Kind != TCliCommand::TKind::Check &&
           command.Kind != TCliCommand::TKind::Refs;
}

std::optional<QStringList> ScriptLineWords(const QString &line)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c != u'"') {
                word += c;
            } else if (i + 1 < line.size() && line[i + 1] == u'"') {
                word += c;
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == u' ' || c == u'\t' || c == u'\r') {
            if (inWord)
                words.append(std::exchange(word, {}));
            inWord = false;
        } else if (c == u'#' && !inWord && words.isEmpty()) {
            break;
        } else if (c == u'"') {
            inWord = quoted = true;
        } else {
            inWord = true;
            word += c;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inWord)
        words.append(word);
    return words;
}
