#pragma once

#include <QLocale>

class QCoreApplication;

// Loads Qt's own translations for the locale (qtbase_<locale>.qm from Qt's translations folder),
// so the standard buttons of message boxes read as the system's (ОК, Отмена, Да, Нет on a Russian
// desktop). Returns whether a translation was installed.
bool InstallQtTranslations(QCoreApplication &app, const QLocale &locale = QLocale());
