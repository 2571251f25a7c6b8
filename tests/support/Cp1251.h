#pragma once

#include <QByteArray>
#include <QString>

// windows-1251, the code page of the plant's maps, by the program's own converter: Qt knows no
// code page by name where it is built without ICU (Windows).
QString FromCp1251(const QByteArray &bytes);
// A failure of the test when a character of text is not in the code page.
QByteArray ToCp1251(const QString &text);
