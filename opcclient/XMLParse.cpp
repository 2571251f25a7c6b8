#include "XMLParse.h"

#include "XMLErrors.h"
#include "XMLParseState.h"
#include "XMLSystemEncodings.h"
#include "XMLTreeBuilder.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <optional>

namespace {

// A configuration file is a few kilobytes; anything near this size is not one.
constexpr qint64 MaxFileSize = qint64(64) << 20;

QString decodeQuote(const QByteArray &source, QByteArrayView bytes);

// libxml2 ends some messages with advice to the programmer who calls it ("use XML_PARSE_HUGE
// option"), which is no advice to the user of this program: the reason stands without it.
QString WithoutParserAdvice(QString reason)
{
    static const QRegularExpression advice(QStringLiteral(R"([,;]?\s*(use|try) XML_PARSE_\w+.*$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    return reason.remove(advice).trimmed();
}

// Whether the file begins as XML does (markup after any byte-order mark and white space): only
// then is a line of it quoted, so that a name that leads to another kind of file shows nothing of
// that file.
bool BeginsAsXml(const QByteArray &source)
{
    const QString head =
        decodeQuote(source, QByteArrayView(source).first(std::min<qsizetype>(source.size(), 256)));
    for (const QChar c : head) {
        if (c == QChar(0xFEFF) || c.isSpace())
            continue;
        return c == u'<';
    }
    return false;
}

void collectError(void *userData, xmlErrorPtr error)
{
    auto *context = static_cast<xmlParserCtxtPtr>(userData);
    TFirstError *first = &static_cast<TParseState *>(context->_private)->FirstError;
    if (first->Set || !error || error->level < XML_ERR_ERROR)
        return;
    first->Set = true;
    first->Reason = WithoutParserAdvice(QString::fromUtf8(error->message).trimmed());
    first->Line = error->line;
}

// Entity declarations end the parse at once: an entity is never expanded, however it nests.
void refuseEntityDeclaration(void *userData, const xmlChar *, int, const xmlChar *, const xmlChar *,
                             xmlChar *)
{
    auto *context = static_cast<xmlParserCtxtPtr>(userData);
    auto *state = static_cast<TParseState *>(context->_private);
    if (state->EntityDeclarationLine == 0)
        state->EntityDeclarationLine = std::max(1, xmlSAX2GetLineNumber(context));
    xmlStopParser(context);
}

// Text in a code page through the libxml2 converter of that name (the system's own code pages
// where Qt has none, see RegisterSystemEncodings); empty when there is no such converter.
std::optional<QString> decodeWithLibxml(const QByteArray &name, QByteArrayView bytes)
{
    RegisterSystemEncodings();
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(name.constData());
    if (!handler)
        return std::nullopt;
    xmlBufferPtr in = xmlBufferCreate();
    xmlBufferPtr out = xmlBufferCreate();
    QString text;
    if (in && out &&
        xmlBufferAdd(in, reinterpret_cast<const xmlChar *>(bytes.data()), int(bytes.size())) == 0 &&
        xmlCharEncInFunc(handler, out, in) >= 0)
        text = QString::fromUtf8(reinterpret_cast<const char *>(xmlBufferContent(out)),
                                 xmlBufferLength(out));
    xmlBufferFree(in);
    xmlBufferFree(out);
    xmlCharEncCloseFunc(handler);
    return text;
}

// A line of source quoted as text: by its byte-order mark, else by the encoding its declaration
// names, else UTF-8.
QString decodeQuote(const QByteArray &source, QByteArrayView bytes)
{
    if (const auto bom = QStringConverter::encodingForData(source))
        return QStringDecoder(*bom).decode(bytes);
    static const QRegularExpression declaredEncoding(
        QStringLiteral(R"(^<\?xml[^>]*\sencoding\s*=\s*["']([A-Za-z0-9._:-]+)["'])"));
    const auto match = declaredEncoding.match(QString::fromLatin1(source.left(200)));
    if (match.hasMatch()) {
        const QByteArray name = match.captured(1).toLatin1();
        QStringDecoder decoder(name.constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
        if (auto text = decodeWithLibxml(name, bytes))
            return *text;
    }
    return QStringDecoder(QStringConverter::Utf8).decode(bytes);
}

// Whether source is written in 16-bit code units: UTF-16 by its mark or by the bytes of "<?".
bool isSixteenBit(const QByteArray &source)
{
    return source.startsWith("\xFF\xFE") || source.startsWith("\xFE\xFF") ||
           source.startsWith(QByteArrayView("<\0?\0", 4)) ||
           source.startsWith(QByteArrayView("\0<\0?", 4));
}

// The bytes of the line-th line (from 1; CR LF, CR and LF each end one) and no more than
// maxUnits code units of it, found without decoding the rest of the file.
QByteArrayView lineBytes(const QByteArray &source, int line, qsizetype maxUnits)
{
    const qsizetype width = isSixteenBit(source) ? 2 : 1;
    const bool bigEndian = width == 2 && (source.startsWith("\xFE\xFF") || source.startsWith('\0'));
    const auto unitAt = [&](qsizetype at) -> char16_t {
        if (width == 1)
            return char16_t(static_cast<unsigned char>(source[at]));
        const auto first = static_cast<unsigned char>(source[at]);
        const auto second = static_cast<unsigned char>(source[at + 1]);
        return bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
    };
    const qsizetype end = source.size() - source.size() % width;
    qsizetype at = 0;
    for (int current = 1; current < line; ++current) {
        while (at < end && unitAt(at) != u'\n' && unitAt(at) != u'\r')
            at += width;
        if (at >= end)
            return {};
        if (unitAt(at) == u'\r' && at + width < end && unitAt(at + width) == u'\n')
            at += width;
        at += width;
    }
    qsizetype stop = at;
    while (stop < end && stop - at < maxUnits * width && unitAt(stop) != u'\n' &&
           unitAt(stop) != u'\r')
        stop += width;
    return QByteArrayView(source).sliced(at, stop - at);
}

// The source handed to the parser a piece at a time: from memory libxml2 would first copy all
// of it, a second file's worth for the length of the parse.
struct TSourceReader {
    const QByteArray *Source = nullptr;
    qsizetype Position = 0;

    static int Read(void *context, char *buffer, int length)
    {
        auto *reader = static_cast<TSourceReader *>(context);
        const auto count =
            int(std::min<qsizetype>(length, reader->Source->size() - reader->Position));
        std::memcpy(buffer, reader->Source->constData() + reader->Position, size_t(count));
        reader->Position += count;
        return count;
    }
};

struct TParserContext {
    xmlParserCtxtPtr Ptr = xmlNewParserCtxt();
    ~TParserContext() { xmlFreeParserCtxt(Ptr); }
};

} // namespace

QString FormatParseError(const QString &reason, int line, const QByteArray &source)
{
    QString sourceLine;
    if (line > 0) {
        // Enough units for 40 characters of any encoding (and a byte-order mark), so the quote
        // costs the same whatever the size of the file.
        sourceLine = decodeQuote(source, lineBytes(source, line, 4 * 41)).left(40);
        if (line == 1 && sourceLine.startsWith(QChar(0xFEFF)))
            sourceLine.remove(0, 1);
    }
    return reason + QStringLiteral("\r\nLine: ") + QString::number(line) + QStringLiteral("\r\n") +
           sourceLine;
}

TParsedSource ParseSource(const QByteArray &source, const QByteArray &url)
{
    TParsedSource parsed;
    parsed.Builder = std::make_unique<TXMLTreeBuilder>(source);
    xmlInitParser();
    RegisterSystemEncodings();
    TParserContext context;
    if (!context.Ptr)
        throw EXMLParseError(FormatParseError(QStringLiteral("Out of memory"), 0, {}));
    TParseState state;
    state.Builder = parsed.Builder.get();
    context.Ptr->_private = &state;
    context.Ptr->sax->serror = collectError;
    context.Ptr->sax->entityDecl = refuseEntityDeclaration;
    TXMLTreeBuilder::Install(context.Ptr->sax);

    // Whitespace, comments and CDATA are reported; nothing is fetched from outside the file,
    // and NOENT/DTDLOAD/HUGE stay off. Entity declarations are refused outright.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    TSourceReader reader{&source, 0};
    xmlDocPtr doc = xmlCtxtReadIO(context.Ptr, TSourceReader::Read, nullptr, &reader,
                                  url.isEmpty() ? nullptr : url.constData(), nullptr, options);
    // libxml2's document holds no more than the document type: the builder keeps the rest.
    parsed.WellFormed = doc && context.Ptr->wellFormed;
    parsed.NamespacesWellFormed = context.Ptr->nsWellFormed;
    xmlFreeDoc(doc);
    parsed.EntityDeclarationLine = state.EntityDeclarationLine;
    parsed.FirstError = state.FirstError;
    return parsed;
}

namespace {

std::shared_ptr<TXMLDocument> ParseNamedFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EXMLParseError(FormatParseError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()), 0,
            {}));
    const auto tooLarge = [&FileName] {
        return EXMLParseError(FormatParseError(
            QStringLiteral("The file \"%1\" is larger than 64 MiB and cannot be a configuration")
                .arg(FileName),
            0, {}));
    };
    // The size is checked before anything is read, and the read stops past the limit for files
    // whose size is not known beforehand.
    if (file.size() > MaxFileSize)
        throw tooLarge();
    // Read in pieces: a read of the limit at once would allocate all of it for any file.
    QByteArray source;
    source.reserve(file.size());
    while (source.size() <= MaxFileSize) {
        const QByteArray piece =
            file.read(std::min<qint64>(qint64(1) << 20, MaxFileSize + 1 - source.size()));
        if (piece.isEmpty())
            break;
        source += piece;
    }
    if (file.error() != QFileDevice::NoError)
        throw EXMLParseError(FormatParseError(
            QStringLiteral("Cannot read file \"%1\". %2").arg(FileName, file.errorString()), 0,
            {}));
    file.close();
    if (source.size() > MaxFileSize)
        throw tooLarge();

    TParsedSource parsed = ParseSource(source, QFile::encodeName(FileName));
    if (parsed.EntityDeclarationLine > 0)
        throw EXMLParseError(FormatParseError(
            QStringLiteral("it declares an entity; a configuration file must not declare "
                           "entities"),
            parsed.EntityDeclarationLine, source));
    const TFirstError &firstError = parsed.FirstError;
    if (!parsed.WellFormed || firstError.Set) {
        const QString reason = QStringLiteral("not well-formed XML: ") +
                               (firstError.Set ? firstError.Reason
                                               : QStringLiteral("The document is not well-formed"));
        throw EXMLParseError(
            FormatParseError(reason, firstError.Line, BeginsAsXml(source) ? source : QByteArray()));
    }
    std::unique_ptr<TXMLTree> tree = parsed.Builder->Finish(); // throws for its encoding
    if (!tree)
        throw EXMLParseError(FormatParseError(
            QStringLiteral("The markup of the file in %1 could not be located node by node; it "
                           "cannot be edited in place")
                .arg(parsed.Builder->EncodingName()),
            0, {}));
    TContentHash hash;
    hash.Add(source);
    return std::make_shared<TXMLDocument>(std::move(tree),
                                          TFileStamp::Of(FileName, source.size(), hash.Result()));
}

} // namespace

std::shared_ptr<TXMLDocument> ParseXMLFile(const QString &FileName)
{
    // Every error names the file; the system's own errors (open, read, size) already do.
    try {
        return ParseNamedFile(FileName);
    } catch (const EXMLParseError &error) {
        if (error.Message().contains(FileName))
            throw;
        throw EXMLParseError(
            QStringLiteral("The configuration file \"%1\": %2").arg(FileName, error.Message()));
    }
}
