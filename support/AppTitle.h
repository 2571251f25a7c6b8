#pragma once

#include <QString>

// The application title, the caption of every message box: the executable's file name without
// its folder, cut before its first ".", all but the first character in lower case.
QString AppTitleFromPath(const QString &executablePath);

// The title of the running executable (QCoreApplication must exist).
QString ApplicationTitle();
