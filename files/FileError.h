#pragma once

#include <QString>
#include <stdexcept>

// A file could not be written. what() is "Cannot create file "path". reason" as UTF-8, the
// reason being the system's own description of the cause.
class EFileWriteError : public std::runtime_error {
public:
    EFileWriteError(const QString &path, const QString &reason)
        : std::runtime_error(
              QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason).toStdString()),
          FPath(path), FReason(reason)
    {}
    const QString &Path() const noexcept { return FPath; }
    const QString &Reason() const noexcept { return FReason; }

private:
    QString FPath;
    QString FReason;
};
