/*
 * Turns an exception from a handler into a message box. RunGuarded catches it, takes its message,
 * completes the punctuation and hands the text to the presenter or the default box.
 */
#include "support/ErrorGuard.h"

#include "errors/MaptagsError.h"
#include "support/AppTitle.h"

#include <QApplication>
#include <QMessageBox>

QString GeneralErrorText(const QString &message)
{
    // "Failed" and "Why?" gain a period; "Failed." and "Failed!" do not, as "!" sorts below ".".
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

QString ExceptionMessage(const std::exception &error)
{
    // The pointer form of dynamic_cast gives null for other exception types instead of throwing.
    if (const auto *own = dynamic_cast<const EMaptagsError *>(&error))
        return own->Message();
    return QString::fromUtf8(error.what());
}

void ShowGeneralErrorBox(QWidget *parent, const QString &text)
{
    // Without a parent the box attaches to the active window, which may be null too.
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), text, QMessageBox::Ok,
                    parent ? parent : QApplication::activeWindow());
    box.exec();
}

bool RunGuarded(const std::function<void()> &handler, const TErrorPresenter &presenter)
{
    QString message;
    try {
        handler();
        return true;
    } catch (const std::exception &error) {
        message = ExceptionMessage(error);
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    const QString text = GeneralErrorText(message);
    // A failing presenter must not let an exception reach the event loop either.
    try {
        if (presenter)
            presenter(text);
        else
            ShowGeneralErrorBox(nullptr, text);
    } catch (...) {
    }
    return false;
}
