#include "settings/Footnote.h"

#include "kit/Palette.h"

#include <QEvent>

namespace kr::ui {

Footnote::Footnote(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    restyle();
}

QFont Footnote::footnoteFont(const QFont& body) {
    // The same step below the body as the other sections' notes; desktop body
    // fonts are already small, so the step is a mild one.
    QFont f = body;
    if (body.pointSizeF() > 0)
        f.setPointSizeF(body.pointSizeF() * 0.85);
    return f;
}

void Footnote::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        restyle();
}

// The font and colour follow the parent's, which reach this label as palette
// and font changes; setting our own would raise the same events again.
void Footnote::restyle() {
    if (restyling_)
        return;
    restyling_ = true;
    const QWidget* from = parentWidget() ? parentWidget() : this;
    QLabel::setFont(footnoteFont(from->font()));
    Palette::useSecondaryText(this, from->palette());
    restyling_ = false;
}

} // namespace kr::ui
