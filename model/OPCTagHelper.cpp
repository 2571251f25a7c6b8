/*
 * Cuts and rewrites tag text, and splits a map tag into elements from which device paths and a
 * trailing number are read. Init fills FTag and FTags and must run before the getters, which only
 * read them. It splits by letting CutBefore consume a remainder until that is empty. DevicePathOf
 * reaches the same path through TagScan without FTags, so a change to the splitting rules belongs
 * in both.
 */
#include "model/OPCTagHelper.h"

#include "model/LargeText.h"
#include "model/TagScan.h"

#include <QVarLengthArray>
#include <algorithm>

QString CutBefore(QString &text, const QString &delimiter)
{
    // An empty delimiter would match at 0 and consume nothing, so it counts as absent.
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
    // Leaves room for one replacement's growth; with further ones out grows as it is appended to.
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
    // Each pair works on the result of the one before: a to b, then b to c, turns "a" into "c".
    for (qsizetype i = 0; i < pairs; ++i)
        result = ReplaceAllOf(result, oldPatterns[i], newPatterns[i]);
    return result;
}

static QString ReplaceServerId(const QString &text, QStringView id)
{
    QString result;
    return TagScan::AppendWithServerId(result, TagScan::ViewOf(text), TagScan::ViewOf(id)) ? result
                                                                                           : text;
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
    // The cut takes the "]" along with the dot, so it is put back when the element is stored.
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
    // Init leaves no element, one, or at least three, so element 2 exists wherever element 1 does.
    if (!IPDev)
        result += u'.' + FTags[2];
    return result;
}

QString TOPCTagHelper::GetDeviceConc2() const
{
    qsizetype k = HiLevel() - 1;
    if (k < 0)
        return QString();
    // For DA.[h{...}].Dev.System.Value k starts at 3, falls to 2 here, and the path is
    // DA~[h{...}]~Dev.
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
        // Checked after each digit, so that a long run of digits cannot overflow value either.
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

// The tag must not view path or scratch: both are emptied before it is read.
void DevicePathOf(QStringView tag, QString &path, QString &scratch)
{
    TagScan::DevicePathOf(TagScan::ViewOf(tag), path, scratch);
}
