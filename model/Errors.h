#pragma once

#include "errors/MaptagsError.h"

// "Cannot open file "<full path>". <reason>"
class EFOpenError : public EMaptagsError {
public:
    using EMaptagsError::EMaptagsError;
};

// "Cannot create file "<full path>". <reason>"
class EFCreateError : public EMaptagsError {
public:
    using EMaptagsError::EMaptagsError;
};

// A file that announces UTF-8 by its byte-order mark but holds bytes that are not UTF-8.
class EEncodingError : public EMaptagsError {
public:
    using EMaptagsError::EMaptagsError;
};

// An edit that would make the map larger than a document holds (4 GiB); the map stays as it was.
class EMapTooLarge : public EMaptagsError {
public:
    using EMaptagsError::EMaptagsError;
};
