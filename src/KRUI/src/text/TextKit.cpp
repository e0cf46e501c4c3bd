#include "text/TextKit.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHash>
#include <QStyle>

namespace kr::ui::textkit {

QIcon icon(const QString& symbolName) {
    // Standard style icons where the style has a fitting one; theme icons are
    // missing on many desktops and under a virtual display.
    static const QHash<QString, QStyle::StandardPixmap> standard = {
        {QStringLiteral("xmark.circle.fill"), QStyle::SP_LineEditClearButton},
        {QStringLiteral("chevron.up"), QStyle::SP_ArrowUp},
        {QStringLiteral("chevron.down"), QStyle::SP_ArrowDown},
        {QStringLiteral("exclamationmark.triangle.fill"), QStyle::SP_MessageBoxWarning},
        {QStringLiteral("stop.circle"), QStyle::SP_MediaStop},
    };
    const auto it = standard.find(symbolName);
    if (it == standard.end() || !qApp)
        return {};
    return QApplication::style()->standardIcon(*it);
}

QIcon icon(const QString& symbolName, const QColor&) {
    // The style's icons come in their own colours.
    return icon(symbolName);
}

QColor captureRed() {
    return QColor::fromRgbF(0.9f, 0.3f, 0.24f);
}

QColor permissionOrange() {
    return QColor::fromRgbF(1.0f, 0.58f, 0.0f);
}

QColor secondaryLabel(const QPalette& palette) {
    QColor c = palette.color(QPalette::WindowText);
    c.setAlphaF(c.alphaF() * 0.5f);
    return c;
}

QColor tertiaryLabel(const QPalette& palette) {
    QColor c = palette.color(QPalette::WindowText);
    c.setAlphaF(c.alphaF() * 0.26f);
    return c;
}

NewestTextUpdate followNewest(QAbstractScrollArea*) {
    return [](const QString&, bool) {};
}

} // namespace kr::ui::textkit
