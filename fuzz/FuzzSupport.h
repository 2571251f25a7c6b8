#pragma once

// Shared by the fuzz targets: a scratch folder for the files each input is written to, and a
// check that ends the run with a message, so that libFuzzer keeps the input as a finding.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The file name in a scratch folder private to this process (in /dev/shm when there is one).
QString ScratchPath(const QString &name);
// Writes bytes to the scratch file name and returns its path.
QString WriteScratch(const QString &name, const QByteArray &bytes);

inline QByteArray Bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
