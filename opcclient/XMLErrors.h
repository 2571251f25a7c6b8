#pragma once

#include "errors/MaptagsError.h"

// Errors of the opcclient.conf binding, one branch of the program's user-facing errors.
class EXMLError : public EMaptagsError {
public:
    using EMaptagsError::EMaptagsError;
};

// The file is missing, unreadable or not well-formed XML. The text is laid out as
// reason "\r\n" "Line: " number "\r\n" the start of that source line.
class EXMLParseError : public EXMLError {
public:
    using EXMLError::EXMLError;
};

// The document's root element is not the one the binding expects.
class EXMLRootError : public EXMLError {
public:
    using EXMLError::EXMLError;
};

// An integer attribute that is absent, empty or no decimal integer.
class EXMLConversionError : public EXMLError {
public:
    using EXMLError::EXMLError;
};

// An item index outside the collection.
class EXMLIndexError : public EXMLError {
public:
    using EXMLError::EXMLError;
};

// A node that does not have the shape an operation needs (an element that does not hold a single
// text node, a text that XML cannot hold).
class EXMLNodeError : public EXMLError {
public:
    using EXMLError::EXMLError;
};

// The document could not be written to its file.
class EXMLSaveError : public EXMLError {
public:
    using EXMLError::EXMLError;
};
