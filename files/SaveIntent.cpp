#include "files/SaveIntent.h"

#include <QList>

namespace {

const QByteArray Heading = "maptags save record 1";

// Fields are percent-encoded, so that a path holding a tab or a line break stays one field.
QByteArray Field(const QString &text)
{
    return text.toUtf8().toPercentEncoding();
}

QString Text(const QByteArray &field)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(field));
}

// Writes a file's content a piece at a time, so that a record of many edits (megabytes of lines)
// is never held whole; the first error stops the writing.
class TPieceWriter {
public:
    explicit TPieceWriter(TNativeFile &file) : FFile(file) { FPiece.reserve(PieceSize + 4096); }

    TPieceWriter &operator<<(QByteArrayView bytes)
    {
        FPiece += bytes;
        if (FPiece.size() >= PieceSize)
            WritePiece();
        return *this;
    }
    std::error_code Finish()
    {
        WritePiece();
        return FError;
    }

private:
    static constexpr qsizetype PieceSize = 256 * 1024;

    void WritePiece()
    {
        if (!FError && !FPiece.isEmpty())
            FError = FFile.Write(FPiece);
        FPiece.resize(0); // keeps the capacity
    }

    TNativeFile &FFile;
    QByteArray FPiece;
    std::error_code FError;
};

} // namespace

std::error_code TSaveIntent::Write(TNativeFile &file) const
{
    TPieceWriter out(file);
    out << Heading << "\n" << (Sealed ? "sealed\n" : "prepared\n");
    out << "record\t" << Field(RecordName) << "\t" << QByteArray::number(RecordMode, 8) << "\n";
    for (const TTarget &target : Targets)
        out << "target\t" << Field(target.Target) << "\t" << Field(target.Temporary) << "\t"
            << Field(target.Backup) << "\t" << QByteArray::number(qint64(target.NewSize)) << "\t"
            << QByteArray::number(quint64(target.NewHash)) << "\n";
    for (const QString &line : RecordLines)
        out << "line\t" << Field(line) << "\n";
    out << "end\n";
    return out.Finish();
}

std::optional<TSaveIntent> TSaveIntent::FromBytes(const QByteArray &bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    // A record cut short by a crash while it was first written never reached its name; one that
    // does not end as written is not this program's.
    if (lines.size() < 4 || lines[0] != Heading || lines[lines.size() - 2] != "end")
        return std::nullopt;
    TSaveIntent intent;
    intent.Sealed = lines[1] == "sealed";
    for (qsizetype i = 2; i < lines.size() - 2; ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        if (fields[0] == "record" && fields.size() == 3) {
            intent.RecordName = Text(fields[1]);
            intent.RecordMode = fields[2].toUInt(nullptr, 8);
        } else if (fields[0] == "target" && fields.size() == 6) {
            intent.Targets.push_back({Text(fields[1]), Text(fields[2]), Text(fields[3]),
                                      fields[4].toLongLong(), fields[5].toULongLong()});
        } else if (fields[0] == "line" && fields.size() == 2) {
            intent.RecordLines.append(Text(fields[1]));
        } else {
            return std::nullopt;
        }
    }
    return intent;
}

std::error_code TSaveIntent::WriteTo(const TNativeFolder &folder, unsigned mode) const
{
    const QString written = SaveIntentName + QStringLiteral(".new");
    folder.Remove(written);
    if (const std::error_code error =
            folder.WriteNew(written, mode, [this](TNativeFile &file) { return Write(file); }))
        return error;
    if (const std::error_code error = folder.Rename(written, SaveIntentName)) {
        folder.Remove(written);
        return error;
    }
    return folder.Flush();
}

std::error_code WriteChangeRecord(const TNativeFolder &folder, const QString &name, unsigned mode,
                                  const QStringList &lines)
{
    return folder.WriteNew(name, mode, [&lines](TNativeFile &file) {
        TPieceWriter out(file);
        for (const QString &line : lines)
            out << line.toUtf8() << "\n";
        return out.Finish();
    });
}
