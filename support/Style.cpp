/*
 * Looks a style up in a fixed table and applies it to the whole application. TrySetStyle first
 * resolves the name and opens the sheet, and only then touches the application, so a failure
 * leaves nothing half applied. On success the Fusion style, the palette and the style sheet are
 * set in that order.
 */
#include "support/Style.h"

#include "support/AppTitle.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPalette>
#include <QStyleFactory>

namespace {

// Both strings are read as Latin-1, so a name or path with characters beyond that would not be
// found.
struct TStyleResource {
    const char *Name;
    const char *Path;
};

constexpr TStyleResource Styles[] = {
    {"Iceberg Classico", ":/maptags/styles/IcebergClassico.qss"},
};

// The palette under the style sheet, so dialogs Qt draws itself keep the same cool tones.
QPalette IcebergPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0xE8, 0xEE, 0xF4));
    palette.setColor(QPalette::WindowText, QColor(0x1E, 0x2A, 0x38));
    palette.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xFF));
    palette.setColor(QPalette::AlternateBase, QColor(0xF2, 0xF6, 0xFA));
    palette.setColor(QPalette::Text, QColor(0x1E, 0x2A, 0x38));
    palette.setColor(QPalette::Button, QColor(0xDD, 0xE6, 0xEF));
    palette.setColor(QPalette::ButtonText, QColor(0x1E, 0x2A, 0x38));
    palette.setColor(QPalette::Highlight, QColor(0x4A, 0x86, 0xC0));
    palette.setColor(QPalette::HighlightedText, QColor(0xFF, 0xFF, 0xFF));
    palette.setColor(QPalette::ToolTipBase, QColor(0xF7, 0xFA, 0xFD));
    palette.setColor(QPalette::ToolTipText, QColor(0x1E, 0x2A, 0x38));
    // setColor without a group fills every group, so the disabled colours must come after the
    // general ones or they would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x8A, 0x96, 0xA3));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x8A, 0x96, 0xA3));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x8A, 0x96, 0xA3));
    return palette;
}

void ShowStyleNotFound(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), text, QMessageBox::Close);
    box.exec();
}

} // namespace

QString FindStyleResource(const QString &name)
{
    for (const TStyleResource &style : Styles) {
        if (name.compare(QLatin1String(style.Name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(style.Path);
    }
    // The empty result means "unknown name"; TrySetStyle tests for it before it tries to open the
    // file.
    return {};
}

bool TrySetStyle(const QString &name, const std::function<void(const QString &)> &onMissing)
{
    const QString path = FindStyleResource(name);
    QFile sheet(path);
    // An unknown name and a listed sheet that cannot be opened end the same way, with the same
    // text.
    if (path.isEmpty() || !sheet.open(QIODevice::ReadOnly)) {
        const QString text = QStringLiteral("Style '%1' not found").arg(name);
        if (onMissing)
            onMissing(text);
        else
            ShowStyleNotFound(text);
        return false;
    }
    // QApplication takes ownership of the created style, so it is not deleted here.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(IcebergPalette());
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    return true;
}
