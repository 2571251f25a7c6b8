#pragma once

#include <QString>

class TXMLTreeBuilder;

// The first error the parser reports. libxml2 may go on reporting follow-up errors after the
// first; the first one names the real fault.
struct TFirstError {
    bool Set = false;
    QString Reason;
    int Line = 0;
};

// What the parser's callbacks report, reached through the context's field for the application.
struct TParseState {
    TFirstError FirstError;
    // The line of the first entity declaration; 0 while none was met.
    int EntityDeclarationLine = 0;
    TXMLTreeBuilder *Builder = nullptr;
};
