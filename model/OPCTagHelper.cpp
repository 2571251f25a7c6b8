#include "model/OPCTagHelper.h"

#include "model/LargeText.h"

#include <QVarLengthArray>
#include <algorithm>

QString CutBefore(QString &text, const QString &delimiter)
{
    const qsizetype at = delimiter.isEmpty() ? -1 : text.indexOf(delimiter);
    if (at < 0) {
        QString whole = std::move(text);
        text = QString();
        return whole;
    }
    QString before = text.left(at);
    text.remove(0, at + delimiter.size());
    return before;
}

static QString ReplaceAllOf(const QString &text, const QString &oldPattern,
                            const QString &newPattern)
{
    if (oldPattern.isEmpty())
        return text;
    qsizetype at = text.indexOf(oldPattern);
    if (at < 0)
        return text;
    QString out;
    ReserveLargeText(out,
                     text.size() + std::max<qsizetype>(0, newPattern.size() - oldPattern.size()));
    qsizetype from = 0;
    while (at >= 0) {
        out.append(QStringView(text).sliced(from, at - from));
        out.append(newPattern);
        from = at + oldPattern.size();
        at = text.indexOf(oldPattern, from);
    }
    out.append(QStringView(text).sliced(from));
    return out;
}

QString ReplaceEach(const QString &text, const QStringList &oldPatterns,
                    const QStringList &newPatterns)
{
    QString result = text;
    const qsizetype pairs = std::min(oldPatterns.size(), newPatterns.size());
    for (qsizetype i = 0; i < pairs; ++i)
        result = ReplaceAllOf(result, oldPatterns[i], newPatterns[i]);
    return result;
}

// Appends text to out with id in place of its first brace pair and what it holds (to the end
// of the text when no "}" follows); appends nothing and returns false when text holds no "{".
static bool AppendWithServerId(QString &out, QStringView text, QStringView id)
{
    const qsizetype open = text.indexOf(u'{');
    if (open < 0)
        return false;
    const qsizetype close = text.indexOf(u'}', open + 1);
    out.append(text.first(open));
    out.append(id);
    if (close >= 0)
        out.append(text.sliced(close + 1));
    return true;
}

static QString ReplaceServerId(const QString &text, QStringView id)
{
    QString result;
    return AppendWithServerId(result, text, id) ? result : text;
}

QString CollapseServerId(const QString &text)
{
    return ReplaceServerId(text, ServerIdPlaceholder);
}

QString ExpandServerId(const QString &text)
{
    return ReplaceServerId(text, FixedServerId);
}

void TOPCTagHelper::Init(const QString &FullTag)
{
    FTag = CollapseServerId(FullTag);
    FTags.clear();
    QString remainder = FTag;
    QString protocol = CutBefore(remainder, QStringLiteral("."));
    if (remainder.isEmpty())
        return;
    FTags.reserve(10);
    FTags.append(protocol);
    QString server = CutBefore(remainder, QStringLiteral("]."));
    if (remainder.isEmpty())
        return; // no device: the server element is dropped as well
    FTags.append(server + u']');
    while (!remainder.isEmpty())
        FTags.append(CutBefore(remainder, QStringLiteral(".")));
    FTags.squeeze();
}

QString TOPCTagHelper::GetDeviceConc(bool IPDev) const
{
    if (FTags.size() < 2)
        return QString();
    QString result = FTags[0] + u'.' + FTags[1];
    if (!IPDev)
        result += u'.' + FTags[2];
    return result;
}

QString TOPCTagHelper::GetDeviceConc2() const
{
    qsizetype k = HiLevel() - 1;
    if (k < 0)
        return QString();
    if (FTags[k] == u"System")
        --k;
    if (k < 0)
        return QString();
    return FTags.mid(0, k + 1).join(u'~');
}

QString TOPCTagHelper::Get(int Index) const
{
    if (Index < 0 || Index > HiLevel())
        return QString();
    return FTags[Index];
}

int TOPCTagHelper::ChannelNumber() const
{
    qsizetype start = FTag.size();
    while (start > 0 && FTag[start - 1] >= u'0' && FTag[start - 1] <= u'9')
        --start;
    if (start == 0) // empty, or digits only
        return 0;
    qint64 value = 0;
    for (qsizetype i = start; i < FTag.size(); ++i) {
        value = value * 10 + (FTag[i].unicode() - u'0');
        if (value > 2147483647)
            return 0;
    }
    return int(value);
}

QString DevicePathOf(QStringView tag)
{
    QString path, scratch;
    DevicePathOf(tag, path, scratch);
    return path;
}

void DevicePathOf(QStringView tag, QString &path, QString &scratch)
{
    path.resize(0);
    // Work on the tag with its server identity collapsed, as Init does.
    scratch.resize(0);
    const QStringView text =
        AppendWithServerId(scratch, tag, ServerIdPlaceholder) ? QStringView(scratch) : tag;

    // Positions of the separators: the first ".", the "." of the first "]." after it, then every
    // "." after that. Element i ends at separator i.
    QVarLengthArray<qsizetype, 16> separators;
    const qsizetype firstDot = text.indexOf(u'.');
    if (firstDot < 0 || firstDot + 1 == text.size())
        return;
    qsizetype serverEnd = text.indexOf(u']', firstDot + 1);
    while (serverEnd >= 0 && (serverEnd + 1 == text.size() || text[serverEnd + 1] != u'.'))
        serverEnd = text.indexOf(u']', serverEnd + 1);
    if (serverEnd < 0 || serverEnd + 2 == text.size())
        return;
    separators.append(firstDot);
    separators.append(serverEnd + 1);
    for (qsizetype i = serverEnd + 2; i < text.size(); ++i)
        if (text[i] == u'.')
            separators.append(i);
    // A trailing "." ends the last element without starting another.
    const bool trailingDot = separators.back() + 1 == text.size();
    const qsizetype elementCount = separators.size() + (trailingDot ? 0 : 1);

    qsizetype k = elementCount - 2; // the element before the value name; at least 1
    if (k >= 2) {
        const qsizetype begin = separators[k - 1] + 1;
        if (text.sliced(begin, separators[k] - begin) == u"System")
            --k;
    }
    path.append(text.first(separators[k]));
    QChar *out = path.data();
    for (qsizetype s = 0; s < k; ++s)
        out[separators[s]] = u'~';
}
