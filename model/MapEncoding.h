#pragma once

// The encodings a map file is read in and written back in.
enum class TMapEncoding {
    Ansi,    // no byte-order mark: the ANSI code page (see AnsiCodePage.h)
    Utf8,    // EF BB BF
    Utf16LE, // FF FE
    Utf16BE  // FE FF
};
