#include "XMLParse.h"

#include "XMLErrors.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <libxml/parser.h>
#include <limits>

namespace {

// The first error the parser reports. libxml2 may go on reporting follow-up errors after the
// first; the first one names the real fault.
struct TFirstError {
    bool Set = false;
    QString Reason;
    int Line = 0;
};

void collectError(void *userData, xmlErrorPtr error)
{
    auto *context = static_cast<xmlParserCtxtPtr>(userData);
    auto *first = static_cast<TFirstError *>(context->_private);
    if (first->Set || !error || error->level < XML_ERR_ERROR)
        return;
    first->Set = true;
    first->Reason = QString::fromUtf8(error->message).trimmed();
    first->Line = error->line;
}

// Decodes source for quoting a line of it: by its byte-order mark, else by the encoding its
// declaration names, else as UTF-8.
QString decodeSource(const QByteArray &source)
{
    if (const auto bom = QStringConverter::encodingForData(source)) {
        QStringDecoder decoder(*bom);
        return decoder.decode(source);
    }
    static const QRegularExpression declaredEncoding(
        QStringLiteral(R"(^<\?xml[^>]*\sencoding\s*=\s*["']([A-Za-z0-9._:-]+)["'])"));
    const auto match = declaredEncoding.match(QString::fromLatin1(source.left(200)));
    if (match.hasMatch()) {
        QStringDecoder decoder(match.captured(1).toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(source);
    }
    return QString::fromUtf8(source);
}

struct TParserContext {
    xmlParserCtxtPtr Ptr = xmlNewParserCtxt();
    ~TParserContext() { xmlFreeParserCtxt(Ptr); }
};

} // namespace

QString FormatParseError(const QString &reason, int line, const QByteArray &source)
{
    QString sourceLine;
    if (line > 0) {
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
        const QStringList lines = decodeSource(source).split(lineBreak);
        if (line <= lines.size())
            sourceLine = lines[line - 1].left(40);
        if (line == 1 && sourceLine.startsWith(QChar(0xFEFF)))
            sourceLine.remove(0, 1);
    }
    return reason + QStringLiteral("\r\nLine: ") + QString::number(line) + QStringLiteral("\r\n") +
           sourceLine;
}

std::shared_ptr<TXMLDocument> ParseXMLFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EXMLParseError(FormatParseError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()), 0,
            {}));
    const QByteArray source = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EXMLParseError(FormatParseError(
            QStringLiteral("Cannot read file \"%1\". %2").arg(FileName, file.errorString()), 0,
            {}));
    file.close();
    if (source.size() > std::numeric_limits<int>::max())
        throw EXMLParseError(FormatParseError(
            QStringLiteral("The file \"%1\" is too large to be read").arg(FileName), 0, {}));

    xmlInitParser();
    TParserContext context;
    if (!context.Ptr)
        throw EXMLParseError(FormatParseError(QStringLiteral("Out of memory"), 0, {}));
    TFirstError firstError;
    context.Ptr->_private = &firstError;
    context.Ptr->sax->serror = collectError;

    // Whitespace, comments, CDATA and entity references stay as nodes; nothing is fetched from
    // outside the file, and NOENT/DTDLOAD/HUGE stay off so entities are neither loaded nor
    // expanded beyond libxml2's limits.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    const QByteArray url = QFile::encodeName(FileName);
    xmlDocPtr doc = xmlCtxtReadMemory(context.Ptr, source.constData(), int(source.size()),
                                      url.constData(), nullptr, options);
    if (!doc || !context.Ptr->wellFormed || firstError.Set) {
        xmlFreeDoc(doc);
        const QString reason =
            firstError.Set ? firstError.Reason : QStringLiteral("The document is not well-formed");
        throw EXMLParseError(FormatParseError(reason, firstError.Line, source));
    }
    // The converter the parser ended with is the encoding it read the file in.
    const xmlParserInputPtr input = context.Ptr->input;
    const char *encoding =
        input && input->buf && input->buf->encoder ? input->buf->encoder->name : nullptr;
    TContentHash hash;
    hash.Add(source);
    return std::make_shared<TXMLDocument>(doc, source, encoding,
                                          TFileStamp::Of(FileName, source.size(), hash.Result()));
}
