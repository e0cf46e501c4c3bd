#include "legal/LegalTextStyles.h"

#include <QFontDatabase>

namespace kr::ui {

namespace {
QFont scaled(const QFont& body, double points) {
    QFont font = body;
    const double size = body.pointSizeF() > 0 ? body.pointSizeF() : 10.0;
    font.setPointSizeF(size * points / 13.0);
    return font;
}
} // namespace

QFont LegalTextStyles::title2(const QFont& body) {
    QFont font = scaled(body, 17);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont LegalTextStyles::headline(const QFont& body) {
    QFont font = body;
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont LegalTextStyles::subheadline(const QFont& body) {
    return scaled(body, 11);
}

QFont LegalTextStyles::callout(const QFont& body) {
    return scaled(body, 12);
}

QFont LegalTextStyles::monospacedCaption(const QFont& body) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSizeF(scaled(body, 10).pointSizeF());
    return font;
}

} // namespace kr::ui
