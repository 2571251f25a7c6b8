/*
 * Gives access to a file's raw bytes as units of its encoding, and turns text into those bytes and
 * back. The constructor settles the form first, from the byte-order mark, the first bytes or the
 * parser's encoding name, and the other methods go by it. UTF-8 and UTF-16 are handled directly,
 * while a code page goes through a libxml2 converter held until destruction. A code page is
 * accepted only after trial conversions show that text can be replaced piece by piece; otherwise
 * the constructor throws.
 */
#include "XMLSourceText.h"

#include "XMLErrors.h"
#include "XMLParse.h"

#include <QList>
#include <libxml/tree.h>

namespace {

// Taking a view lets the caller give a length, which a prefix with zero bytes needs: a plain
// literal would be cut at its first zero.
bool startsWith(const QByteArray &bytes, QByteArrayView prefix)
{
    return bytes.startsWith(prefix);
}

// One conversion through a libxml2 converter: UTF-8 in, the encoding's bytes out. Empty when it
// fails.
QByteArray convert(xmlCharEncodingHandlerPtr handler, const QByteArray &utf8)
{
    xmlBufferPtr in = xmlBufferCreate();
    xmlBufferPtr out = xmlBufferCreate();
    QByteArray result;
    if (in && out &&
        xmlBufferAdd(in, reinterpret_cast<const xmlChar *>(utf8.constData()), int(utf8.size())) ==
            0) {
        // Input left in the buffer means the conversion stopped early, so a partial result is
        // dropped and counts as failure.
        if (xmlCharEncOutFunc(handler, out, in) >= 0 && xmlBufferLength(in) == 0)
            result = QByteArray(reinterpret_cast<const char *>(xmlBufferContent(out)),
                                xmlBufferLength(out));
    }
    xmlBufferFree(in);
    xmlBufferFree(out);
    return result;
}

QByteArray utf8Of(char32_t c)
{
    return QString::fromUcs4(&c, 1).toUtf8();
}

} // namespace

TXMLSourceText::TXMLSourceText(const QByteArray &raw, const char *parserEncoding) : FRaw(raw)
{
    // The parser tells UTF-16 by its byte-order mark or by the units of "<?" and then reads the
    // whole file in it, whatever the declaration names; every other file it reads in bytes,
    // through the converter the declaration chose.
    if (startsWith(raw, "\xFF\xFE")) {
        FForm = TForm::Utf16LE;
        FMarkBytes = 2;
    } else if (startsWith(raw, "\xFE\xFF")) {
        FForm = TForm::Utf16BE;
        FMarkBytes = 2;
    } else if (startsWith(raw, QByteArrayView("<\0?\0", 4))) {
        FForm = TForm::Utf16LE;
    } else if (startsWith(raw, QByteArrayView("\0<\0?", 4))) {
        FForm = TForm::Utf16BE;
    } else {
        if (startsWith(raw, "\xEF\xBB\xBF"))
            FMarkBytes = 3;
        // No encoding name from the parser means the file declared none, and XML's default is
        // UTF-8.
        const QByteArray name = parserEncoding ? QByteArray(parserEncoding) : QByteArray("UTF-8");
        const QByteArray upper = name.toUpper();
        FForm = upper == "UTF-8" || upper == "UTF8" ? TForm::Utf8 : TForm::CodePage;
        FName = name;
    }

    if (FForm == TForm::Utf16LE || FForm == TForm::Utf16BE) {
        FUnitBytes = 2;
        FName = FForm == TForm::Utf16LE ? "UTF-16LE" : "UTF-16BE";
    }
    // The division drops an incomplete last unit: 9 bytes of UTF-16 with a 2-byte mark hold 3
    // units.
    FSize = (raw.size() - FMarkBytes) / FUnitBytes;

    if (FForm != TForm::CodePage)
        return;
    const auto refuse = [&](const char *why) {
        if (FHandler)
            xmlCharEncCloseFunc(FHandler); // the destructor does not run for a refused text
        FHandler = nullptr;
        throw EXMLParseError(FormatParseError(
            QStringLiteral("The encoding \"%1\" of the file %2; its text cannot be edited in place")
                .arg(QString::fromLatin1(FName), QString::fromLatin1(why)),
            0, {}));
    };
    FHandler = xmlFindCharEncodingHandler(FName.constData());
    if (!FHandler)
        refuse("is unknown");
    // Markup must be the ASCII bytes themselves, and characters must encode one by one.
    QByteArray ascii = "\t\n\r";
    for (char c = 0x20; c < 0x7F; ++c)
        ascii.append(c);
    // Markup is searched for and written as ASCII bytes, so an encoding that moves even one of
    // these characters, as EBCDIC does, cannot be used.
    if (convert(FHandler, ascii) != ascii)
        refuse("does not write ASCII as single bytes");
    // One accented Latin, one Cyrillic and one Japanese character are tried. An escape byte, or a
    // "<" that changes the bytes around it, shows that a character's bytes depend on its
    // neighbours. A character the encoding lacks comes out as a reference both times and so does
    // not cause a refusal.
    for (const char32_t c : {U'\u00E9', U'\u0416', U'\u65E5'}) {
        const QByteArray alone = convert(FHandler, utf8Of(c));
        if (alone.contains('\x1B') || convert(FHandler, utf8Of(c) + "<") != alone + "<")
            refuse("changes state between characters");
    }
}

TXMLSourceText::~TXMLSourceText()
{
    if (FHandler)
        xmlCharEncCloseFunc(FHandler);
}

QByteArray TXMLSourceText::RawUnits(qsizetype from, qsizetype to) const
{
    return FRaw.mid(ByteOffset(from), (to - from) * FUnitBytes);
}

QByteArray TXMLSourceText::EncodeCodePoint(char32_t c, bool *ok) const
{
    // Each character is converted once and then remembered. Failures are kept as well, as empty
    // bytes, which is how ok becomes false on later calls.
    auto found = FEncoded.find(c);
    if (found == FEncoded.end()) {
        QByteArray bytes = convert(FHandler, utf8Of(c));
        // libxml2's converter writes a character reference for what it cannot encode.
        if (c != U'&' && bytes.startsWith("&#"))
            bytes.clear();
        found = FEncoded.emplace(c, bytes).first;
    }
    *ok = !found->second.isEmpty();
    return found->second;
}

bool TXMLSourceText::CanEncode(char32_t c) const
{
    // The Unicode forms have no converter, so they must return before EncodeCodePoint would use
    // one.
    if (FForm != TForm::CodePage)
        return true;
    bool ok = false;
    EncodeCodePoint(c, &ok);
    return ok;
}

QByteArray TXMLSourceText::Encode(QStringView text) const
{
    switch (FForm) {
    case TForm::Utf8:
        return text.toUtf8();
    case TForm::Utf16LE:
    case TForm::Utf16BE: {
        QByteArray bytes;
        bytes.reserve(text.size() * 2);
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (FForm == TForm::Utf16LE)
                bytes.append(char(u & 0xFF)).append(char(u >> 8));
            else
                bytes.append(char(u >> 8)).append(char(u & 0xFF));
        }
        return bytes;
    }
    case TForm::CodePage:
        break;
    }
    QByteArray bytes;
    // Going by code points keeps a surrogate pair together as one character. One that cannot be
    // encoded adds no bytes and gives no sign here; CanEncode is what tells.
    for (const char32_t c : text.toUcs4()) {
        bool ok = false;
        bytes.append(EncodeCodePoint(c, &ok));
    }
    return bytes;
}

QString TXMLSourceText::Decode(qsizetype from, qsizetype to) const
{
    const char *bytes = FRaw.constData() + ByteOffset(from);
    const qsizetype count = to - from;
    bool ascii = true;
    // Pure ASCII in single-byte units needs no converter, since the constructor has checked that a
    // code page writes ASCII as itself. The loop stops at the first unit of 0x80 or more.
    for (qsizetype i = from; i < to && ascii; ++i)
        ascii = Unit(i) < 0x80;
    if (ascii && FUnitBytes == 1)
        return QString::fromLatin1(bytes, count);
    switch (FForm) {
    case TForm::Utf8:
        return QString::fromUtf8(bytes, count);
    case TForm::Utf16LE:
    case TForm::Utf16BE: {
        // Each unit becomes one QChar, so offsets in the result match offsets in the source.
        QString text(count, Qt::Uninitialized);
        for (qsizetype i = 0; i < count; ++i)
            text[i] = QChar(Unit(from + i));
        return text;
    }
    case TForm::CodePage:
        break;
    }
    // The span must begin and end between characters, as the converter sees nothing outside it. A
    // failed conversion gives an empty string.
    xmlBufferPtr in = xmlBufferCreate();
    xmlBufferPtr out = xmlBufferCreate();
    QString text;
    if (in && out && xmlBufferAdd(in, reinterpret_cast<const xmlChar *>(bytes), int(count)) == 0 &&
        xmlCharEncInFunc(FHandler, out, in) >= 0)
        text = QString::fromUtf8(reinterpret_cast<const char *>(xmlBufferContent(out)),
                                 xmlBufferLength(out));
    xmlBufferFree(in);
    xmlBufferFree(out);
    return text;
}

QString TXMLSourceText::EncodingName() const
{
    return QString::fromLatin1(FName);
}
