/*
 * Builds captioned sheets of widgets under a fixed light or dark palette and turns them, or single
 * widgets, into images whose pixels tests can compare. A sheet is filled with add(), laid out by
 * show() and rendered by write(), which shows it first if needed and saves a PNG only when a
 * folder is set. The sheet's window owns what is added, so those widgets live as long as the
 * sheet. MotionGuard changes a setting shared by the whole process and puts it back when it goes
 * out of scope.
 */
#include "KitTestSupport.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <memory>

namespace kr::test::kit {

const char* lookName(Look look) {
    return look == Look::dark ? "dark" : "light";
}

QPalette palette(Look look) {
    // The style is created on first use and kept, and its palette is the base for both looks,
    // whichever style the application runs.
    static const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p = fusion->standardPalette();
    if (look == Look::light)
        return p;
    // A dark desktop palette of the usual kind.
    const QColor window(0x2b, 0x2b, 0x2e), base(0x1e, 0x1e, 0x21), text(0xee, 0xee, 0xee);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3e));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4e));
    p.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x44));
    p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x33));
    p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1a));
    p.setColor(QPalette::Shadow, Qt::black);
    QColor disabledText = text;
    disabledText.setAlpha(110);
    // Setting a role without a group writes it for all groups, so the disabled colours must come
    // last or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    return p;
}

QImage render(QWidget* widget, qreal devicePixelRatio) {
    widget->ensurePolished();
    // The image has size times ratio device pixels, while the widget paints in its own units.
    // pixel() takes device pixels, so at a ratio of 2 its coordinates are doubled.
    QImage image(widget->size() * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    // A new QImage holds undefined pixels, so it is cleared before anything is drawn.
    image.fill(Qt::transparent);
    // Windows that fill their background (the gallery sheets) draw it; other
    // widgets leave what they don't paint transparent.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

QColor pixel(const QImage& image, int x, int y) {
    return QColor::fromRgba(image.pixel(x, y));
}

// Alpha is compared like the colour channels, and a difference equal to the tolerance still
// passes.
bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance &&
           std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// The earlier override is read before the new one is set, so guards can be nested and undo
// themselves in reverse order.
MotionGuard::MotionGuard(bool reduceMotion)
    : previous_(ui::ReduceMotion::shared().overrideValue()) {
    ui::ReduceMotion::shared().setOverride(reduceMotion);
}

MotionGuard::~MotionGuard() {
    ui::ReduceMotion::shared().setOverride(previous_);
}

GallerySheet::GallerySheet(const QString& name, Look look)
    : name_(name), look_(look), window_(new QWidget) {
    window_->setPalette(palette(look));
    window_->setAutoFillBackground(true);
    window_->setWindowTitle(name);
    auto* column = new QVBoxLayout(window_);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);
    auto* title = new QLabel(name, window_);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    column->addWidget(title);
    body_ = new QWidget(window_);
    auto* grid = new QGridLayout(body_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(1, 1);
    column->addWidget(body_);
    column->addStretch(1);
}

// Deleting the window also deletes the widgets added to it; pointers to them end here.
GallerySheet::~GallerySheet() {
    delete window_;
}

QWidget* GallerySheet::add(const QString& caption, QWidget* widget) {
    auto* grid = static_cast<QGridLayout*>(body_->layout());
    auto* label = new QLabel(caption, body_);
    QPalette p = label->palette();
    QColor c = p.color(QPalette::WindowText);
    c.setAlphaF(0.6f);
    p.setColor(QPalette::WindowText, c);
    label->setPalette(p);
    widget->setParent(body_);
    // An empty QGridLayout already reports one row, so the first entry goes to row 1 and each
    // later one below it.
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(widget, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
    return widget;
}

void GallerySheet::show() {
    window_->adjustSize();
    window_->show();
}

QImage GallerySheet::write() {
    if (!window_->isVisible())
        show();
    const QImage image = render(window_, 2.0);
    const QString dir = qEnvironmentVariable("KR_GALLERY_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        // The look is part of the name, as in capture-buttons-dark.png, so the two sheets don't
        // overwrite each other.
        image.save(QDir(dir).filePath(name_ + QLatin1Char('-') + QLatin1String(lookName(look_)) +
                                      QStringLiteral(".png")));
    }
    return image;
}

} // namespace kr::test::kit
