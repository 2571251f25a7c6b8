#pragma once

#include <QString>
#include <exception>
#include <functional>

class QWidget;

// Shows the text of the general error box; the default is ShowGeneralErrorBox.
using TErrorPresenter = std::function<void(const QString &text)>;

// The error's message as the general error box shows it: "." appended when the last
// character's code is above that of ".".
QString GeneralErrorText(const QString &message);

// The message an escaped exception carries: EMaptagsError's own, otherwise what() as UTF-8.
QString ExceptionMessage(const std::exception &error);

// Modal box with the text, the application title as caption, the error icon and one OK button.
void ShowGeneralErrorBox(QWidget *parent, const QString &text);

// Runs a window handler. An exception it throws ends it and is shown by the presenter (or the
// general error box); nothing crosses Qt's event loop. Returns whether the handler completed.
bool RunGuarded(const std::function<void()> &handler, const TErrorPresenter &presenter = {});
