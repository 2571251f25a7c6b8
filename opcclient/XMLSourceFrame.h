#pragma once

#include <QList>
#include <optional>

// The parts of a file around its root element: the prolog (declaration, comments, processing
// instructions, document type, whitespace) and the epilog after the root's end. No edit of the
// binding reaches them, so they are written back as the very code units that were read.
struct TXMLSourceFrame {
    QList<char16_t> Prolog;
    QList<char16_t> Epilog;
    // Comments and processing instructions found, to be checked against the parsed tree.
    int PrologMiscNodes = 0;
    int EpilogMiscNodes = 0;
    bool HasDoctype = false;

    // Units are the file's code units without its byte-order mark. Nothing when the text around
    // the root does not scan as an XML prolog and epilog.
    static std::optional<TXMLSourceFrame> Scan(const QList<char16_t> &units);
};
