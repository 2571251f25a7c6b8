#pragma once

#include "errors/MaptagsError.h"

#include <QString>

// A file could not be written: "Cannot create file "path". reason", the reason being the
// system's own description of the cause.
class EFileWriteError : public EMaptagsError {
public:
    EFileWriteError(const QString &path, const QString &reason)
        : EMaptagsError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason)),
          FPath(path), FReason(reason)
    {}
    const QString &Path() const noexcept { return FPath; }
    const QString &Reason() const noexcept { return FReason; }

private:
    QString FPath;
    QString FReason;
};
