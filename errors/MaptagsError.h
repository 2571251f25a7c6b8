#pragma once

#include <QString>
#include <stdexcept>

// The root of the program's own errors, those of the model and of the configuration binding
// alike. Each carries the message the user sees; what() holds it as UTF-8. The window's guard
// shows Message() for these and what() for any other std::exception.
class EMaptagsError : public std::runtime_error {
public:
    explicit EMaptagsError(const QString &message)
        : std::runtime_error(message.toStdString()), FMessage(message)
    {}
    const QString &Message() const noexcept { return FMessage; }

private:
    QString FMessage;
};
