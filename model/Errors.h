#pragma once

#include <QString>
#include <stdexcept>

// The program's own errors. Each carries the message the user sees; what() holds it as UTF-8,
// so one guard around every window handler can show any std::exception the same way.
class EMaptagsError : public std::runtime_error {
public:
    explicit EMaptagsError(const QString &message)
        : std::runtime_error(message.toStdString()), FMessage(message)
    {}
    const QString &Message() const noexcept { return FMessage; }

private:
    QString FMessage;
};

// "Cannot open file "%s". %s"
class EFOpenError : public EMaptagsError {
public:
    using EMaptagsError::EMaptagsError;
};

// "Cannot create file "%s". %s"
class EFCreateError : public EMaptagsError {
public:
    using EMaptagsError::EMaptagsError;
};

// A file that announces UTF-8 by its byte-order mark but holds bytes that are not UTF-8.
class EEncodingError : public EMaptagsError {
public:
    using EMaptagsError::EMaptagsError;
};
