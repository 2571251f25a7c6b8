#include "workflows/PathRules.h"
#include "workflows/RenameReport.h"
#include "workflows/Workflows.h"

#include <optional>

namespace {

void ShowError(IWindowOps &window, const QString &text)
{
    window.ShowMessage(
        {TMsgKind::Application, text, TMsgIcon::Error, TMsgButtons::OK, TMsgResult::OK});
}

// The first character (a whole surrogate pair counts as one) that the map's encoding cannot
// store, or an empty text when there is none.
QString FirstUnstorable(const TMapDocument &map, const QString &name)
{
    if (map.CanEncode(name))
        return {};
    for (qsizetype i = 0; i < name.size(); ++i) {
        const qsizetype length = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QString character = name.mid(i, length);
        if (!map.CanEncode(character))
            return character;
        i += length - 1;
    }
    return {};
}

// The code point as U+XXXX, for characters that show nothing.
QString CodePoint(char32_t c)
{
    return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

// The first character of a category that shows nothing and yet changes the text around it:
// controls (Cc), format characters such as the direction marks and overrides and U+FEFF (Cf),
// line and paragraph separators (Zl, Zp). Whole surrogate pairs count as one.
std::optional<char32_t> FirstInvisible(const QString &name, bool &control)
{
    for (const char32_t c : name.toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Other_Control:
            control = true;
            return c;
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            control = false;
            return c;
        default:
            break;
        }
    }
    return std::nullopt;
}

// Why a new name would corrupt the map, or an empty text when it is fit to use. Brackets and
// braces delimit the server part of a tag; line breaks end a map line; "<", ">" and "|" delimit
// the tag forms, "~" joins the elements of a device path; other control characters corrupt the
// line; spaces at either end of a pasted name are invisible in the question; and a character the
// map's encoding cannot hold would be written as "?".
QString Refusal(const TMapDocument &map, const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("Пустое имя. Введите новое значение");
    for (const QChar c : {u'[', u']', u'{', u'}'}) {
        if (name.contains(c))
            return QStringLiteral("Недопустимый символ. Имя не может содержать символы [ ] { }");
    }
    bool control = false;
    if (const std::optional<char32_t> c = FirstInvisible(name, control))
        return (control ? QStringLiteral("Недопустимый символ. Имя не может содержать перевод "
                                         "строки, табуляцию и другие управляющие символы (%1)")
                        : QStringLiteral("Недопустимый символ. Имя не может содержать невидимые "
                                         "символы форматирования и направления текста, "
                                         "разделители строк и абзацев (%1)"))
            .arg(CodePoint(*c));
    for (const QChar c : {u'|', u'<', u'>', u'~'}) {
        if (name.contains(c))
            return QStringLiteral("Недопустимый символ. Имя не может содержать символ %1").arg(c);
    }
    if (name.front().isSpace() || name.back().isSpace())
        return QStringLiteral("Недопустимый символ. Имя не может начинаться или заканчиваться "
                              "пробелом (%1)")
            .arg(
                CodePoint(name.front().isSpace() ? name.front().unicode() : name.back().unicode()));
    const QString unstorable = FirstUnstorable(map, name);
    if (!unstorable.isEmpty())
        return QStringLiteral("Недопустимый символ. Символ %1 нельзя сохранить в кодировке "
                              "файла карты")
            .arg(unstorable);
    return {};
}

// The first server entry with the new host wins: every entry of the old host then merges into
// it. Otherwise every entry of the old host takes the new host, so that none of them is left
// behind to read as unused.
void RenameConfiguredHost(TEdit &edit, IXMLOpcclientType &config, const QString &oldHost,
                          const QString &newHost)
{
    const auto servers = config.GetOpc_da_server_list();
    const std::vector<std::vector<int>> found = servers->IndexesOfHosts({oldHost, newHost});
    const std::vector<int> &entries = found[0];
    const bool newHostExists = !found[1].empty();
    // From the last entry, so that an index still names the same entry after a deletion.
    for (auto i = entries.rbegin(); i != entries.rend(); ++i) {
        if (newHostExists)
            edit.DeleteServer(servers, *i, oldHost);
        else
            edit.SetHost(servers->GetServer(*i), newHost);
    }
}

// Another server node among the selected one's siblings that shows the new host.
TDeviceNode *NamesakeServer(const TEditingState &state, const TDeviceNode &server,
                            const QString &newNodeText)
{
    TDeviceNode *namesake = FindChildNode(state.Tree, server.Parent(), newNodeText);
    return namesake != &server ? namesake : nullptr;
}

// Asks for the node's new name: a server by its host, a device or sub-device by its text. None
// when the user cancels or keeps the name (a change of letter case alone is a change).
std::optional<QString> AskNewName(IWindowOps &window, const TDeviceNode &node,
                                  const QString &oldValue)
{
    const std::optional<QString> answer = window.InputQuery(
        QStringLiteral("Переименовать элемент"), oldValue + QStringLiteral(": "), oldValue);
    if (!answer || *answer == oldValue)
        return std::nullopt;
    QString newValue = *answer;
    // A dot would split a device name into two tag elements; a host keeps its dots.
    if (node.Level() != 1)
        newValue.replace(u'.', u'_');
    return newValue;
}

// The log line, the status line and the flags of a finished rename.
std::unique_ptr<TEdit> FinishRename(TEditingState &state, IWindowOps &window,
                                    std::unique_ptr<TEdit> edit, bool configChanged,
                                    const QString &oldText, const QString &newText)
{
    edit->Finish(true, configChanged);
    LogRename(state, window, *edit, oldText, newText);
    return edit;
}

// A server renamed to a new host: every reference to it, whatever class identifier it carries,
// and its opcclient.conf entries; renamed to the host another server node shows, it merges into
// that node, as the next load would show them, once the user agrees.
std::unique_ptr<TEdit> RenameServer(TEditingState &state, IWindowOps &window, TDeviceNode *server,
                                    const QString &newHost)
{
    const QString oldHost = HostOfServerNode(server->Text());
    TDeviceNode *mergeTarget = NamesakeServer(state, *server, ServerNodeText(newHost));
    if (mergeTarget &&
        window.ShowMessage(
            {TMsgKind::TopMost,
             QStringLiteral("На карте уже есть OPC-сервер\r\n%1\r\n\r\nЕсли вы не хотите, "
                            "чтобы после переименования OPC-серверы были объединены,"
                            "\r\nнеобходимо выбрать другое имя.\r\n\r\nВыполнить "
                            "переименование и склейку ?")
                 .arg(mergeTarget->Text()),
             TMsgIcon::Question, TMsgButtons::OKCancel, TMsgResult::OK, TQuestion::ConfirmMerge}) !=
            TMsgResult::OK)
        return nullptr;

    // A rename that finds no reference changes nothing at all.
    auto edit = std::make_unique<TEdit>(state);
    if (edit->ReplaceInMap(RenamePatterns(state.Map, *server, newHost)) == 0) {
        ShowNoReference(window, QStringLiteral("DA.") + server->Text());
        return nullptr;
    }
    // The configuration counts as changed even when no entry has the old host.
    if (state.Configuration)
        RenameConfiguredHost(*edit, *state.Configuration, oldHost, newHost);

    // The log shows the node texts, placeholder and all.
    const QString oldText = server->Text();
    const QString newText = ServerNodeText(newHost);
    if (mergeTarget)
        edit->Tree().MergeInto(server, mergeTarget);
    else
        edit->Tree().SetText(server, newText);
    return FinishRename(state, window, std::move(edit), true, oldText, newText);
}

// A device or sub-device renamed: its references under every class identifier with which the
// map names its server, each keeping its own. Full paths ending in "." match whole elements
// only: D1 leaves D10 alone.
std::unique_ptr<TEdit> RenameDevice(TEditingState &state, IWindowOps &window, TDeviceNode *device,
                                    const QString &newName)
{
    auto edit = std::make_unique<TEdit>(state);
    const QString oldPath = TreePath(*device, device->Text());
    if (edit->ReplaceInMap(RenamePatterns(state.Map, *device, newName)) == 0) {
        ShowNoReference(window, oldPath);
        return nullptr;
    }
    const QString newPath = TreePath(*device, newName);
    edit->Tree().SetText(device, newName);
    return FinishRename(state, window, std::move(edit), false, oldPath + u'.', newPath + u'.');
}

} // namespace

QString NewNameRefusal(const TEditingState &state, const TDeviceNode &node, const QString &newValue)
{
    const bool isServer = node.Level() == 1;
    if (const QString refusal = Refusal(state.Map, newValue); !refusal.isEmpty())
        return refusal;
    // The tag scan passes over a "System" element right before the value name, so a node of
    // that name would vanish from the tree on the next load.
    if (!isServer && newValue == u"System")
        return QStringLiteral("Недопустимое имя. Имя System зарезервировано для системных "
                              "значений");
    if (!isServer && FindChildNode(state.Tree, node.Parent(), newValue))
        return QStringLiteral("Повтор. Введенное значение уже используется");
    return {};
}

std::unique_ptr<TEdit> RunRename(TEditingState &state, IWindowOps &window, TDeviceNode *selected)
{
    // Only the selected node, and never the protocol node.
    if (!selected || selected->Level() == 0)
        return nullptr;
    const bool isServer = selected->Level() == 1;

    const std::optional<QString> newValue = AskNewName(
        window, *selected, isServer ? HostOfServerNode(selected->Text()) : selected->Text());
    if (!newValue)
        return nullptr;

    const auto busy = window.ShowBusyCursor();

    // Names that would corrupt the map, then the sibling test.
    if (const QString refusal = NewNameRefusal(state, *selected, *newValue); !refusal.isEmpty()) {
        ShowError(window, refusal);
        return nullptr;
    }
    return isServer ? RenameServer(state, window, selected, *newValue)
                    : RenameDevice(state, window, selected, *newValue);
}
