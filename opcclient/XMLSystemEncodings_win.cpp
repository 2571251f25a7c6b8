// The code pages of configuration files, as libxml2 converters over MultiByteToWideChar and
// WideCharToMultiByte: libxml2 built without iconv knows only UTF-8, UTF-16 and ISO-8859-x.
#include "XMLSystemEncodings.h"

#include <libxml/encoding.h>
#include <windows.h>

#include <algorithm>
#include <mutex>
#include <string>

namespace {

// Length of the UTF-8 sequence that starts with lead, 0 for a byte that starts none.
int Utf8Length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// libxml2's converters carry no state of their own: one pair of functions per code page.
// The return values are libxml2's: the bytes written, -2 for bytes or a character the other side
// cannot hold (*inlen and *outlen then say what was converted before it).
template <UINT CodePage>
int FromCodePage(unsigned char *out, int *outlen, const unsigned char *in, int *inlen)
{
    // One byte gives at most one UTF-16 unit and a unit at most three UTF-8 bytes; a character
    // whose lead byte ends the input waits for the next call.
    int take = std::min(*inlen, *outlen / 3);
    int whole = 0;
    for (int at = 0; at < take;) {
        const int width = IsDBCSLeadByteEx(CodePage, in[at]) ? 2 : 1;
        if (at + width > take)
            break;
        at += width;
        whole = at;
    }
    take = whole;
    *inlen = 0;
    *outlen = 0;
    if (take == 0)
        return 0;
    const auto *bytes = reinterpret_cast<LPCCH>(in);
    const int units = MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS, bytes, take, nullptr, 0);
    if (units <= 0)
        return -2;
    std::wstring wide(size_t(units), L'\0');
    MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS, bytes, take, wide.data(), units);
    const int written = WideCharToMultiByte(
        CP_UTF8, 0, wide.data(), units, reinterpret_cast<LPSTR>(out), take * 3, nullptr, nullptr);
    if (written <= 0)
        return -2;
    *inlen = take;
    *outlen = written;
    return written;
}

template <UINT CodePage>
int ToCodePage(unsigned char *out, int *outlen, const unsigned char *in, int *inlen)
{
    // Character by character, so that one the code page lacks stops the conversion right before
    // it, never as a best fit or the default character.
    int read = 0, written = 0;
    while (read < *inlen) {
        const int length = Utf8Length(in[read]);
        if (length == 0) {
            *inlen = read;
            *outlen = written;
            return -2;
        }
        if (read + length > *inlen)
            break;
        wchar_t wide[2];
        const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                              reinterpret_cast<LPCCH>(in + read), length, wide, 2);
        char bytes[8];
        BOOL usedDefault = FALSE;
        const int count =
            units <= 0 ? 0
                       : WideCharToMultiByte(CodePage, WC_NO_BEST_FIT_CHARS, wide, units, bytes,
                                             int(sizeof bytes), nullptr, &usedDefault);
        if (count <= 0 || usedDefault) {
            *inlen = read;
            *outlen = written;
            return -2;
        }
        if (written + count > *outlen)
            break;
        std::copy(bytes, bytes + count, out + written);
        written += count;
        read += length;
    }
    *inlen = read;
    *outlen = written;
    return written;
}

template <UINT CodePage> void Register(const char *name)
{
    // A new handler is registered as it is made; libxml2 keeps it to the end of the process.
    if (IsValidCodePage(CodePage))
        xmlNewCharEncodingHandler(name, FromCodePage<CodePage>, ToCodePage<CodePage>);
}

} // namespace

void RegisterSystemEncodings()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitCharEncodingHandlers();
        // Named as iconv names them on Linux, so that a file declares the same name on both.
        Register<874>("windows-874");
        Register<1250>("windows-1250");
        Register<1251>("windows-1251");
        Register<1252>("windows-1252");
        Register<1253>("windows-1253");
        Register<1254>("windows-1254");
        Register<1255>("windows-1255");
        Register<1256>("windows-1256");
        Register<1257>("windows-1257");
        Register<1258>("windows-1258");
        Register<866>("IBM866");
        Register<20866>("KOI8-R");
        Register<21866>("KOI8-U");
        Register<932>("Shift_JIS");
        Register<936>("GBK");
        Register<949>("windows-949");
        Register<950>("Big5");
        // The names files often write for the same code pages.
        for (const char *number :
             {"1250", "1251", "1252", "1253", "1254", "1255", "1256", "1257", "1258"}) {
            const std::string target = std::string("windows-") + number;
            xmlAddEncodingAlias(target.c_str(), (std::string("CP") + number).c_str());
        }
        xmlAddEncodingAlias("IBM866", "CP866");
        xmlAddEncodingAlias("Shift_JIS", "SJIS");
        xmlAddEncodingAlias("Shift_JIS", "CP932");
        xmlAddEncodingAlias("GBK", "CP936");
        xmlAddEncodingAlias("windows-949", "CP949");
        xmlAddEncodingAlias("Big5", "CP950");
    });
}
