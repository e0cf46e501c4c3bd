/*
 * Turns bundled SVG symbols into tinted pixmaps. A name leads to a parsed renderer, its drawing is
 * reduced to a coverage mask, the mask is multiplied by a colour, and the result goes into
 * QPixmapCache. The icons handed out carry only a name and an optional tint, so they take that
 * path at each paint and an untinted one picks up the palette of that moment. The renderer table
 * and the pixmap cache are shared without locks, so calls belong on the GUI thread.
 */
#include "kit/Icons.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPaintEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <memory>
#include <optional>

// The resource's initializer lives in an object of this static library that
// nothing else refers to; naming it here keeps the linker from dropping it.
static void initIconResources() {
    // The macro declares a function in the scope where it stands, so it has to stay outside any
    // namespace to link.
    Q_INIT_RESOURCE(icons);
}

namespace kr::ui {

namespace {

QString resourcePath(const QString& name) {
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

void ensureResources() {
    // A static's initializer runs once, on the first call; the comma expression gives it a value
    // to store.
    static const bool once = (initIconResources(), true);
    Q_UNUSED(once);
}

// One parsed renderer per symbol, kept for the life of the process (GUI thread).
QSvgRenderer* renderer(const QString& name) {
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    ensureResources();
    auto it = renderers.find(name);
    if (it == renderers.end()) {
        std::shared_ptr<QSvgRenderer> r;
        if (QFile::exists(resourcePath(name)))
            r = std::make_shared<QSvgRenderer>(resourcePath(name));
        // A missing or invalid file is stored as null too, so asking again for an unknown name
        // does not go back to the resources.
        it = renderers.insert(name, r && r->isValid() ? r : nullptr);
    }
    // The pointer survives growth of the table: rehashing moves the shared_ptr, not the renderer
    // it owns.
    return it->get();
}

// Expects one byte of coverage per pixel, as mask() produces.
QImage tinted(const QImage& coverage, const QColor& tint) {
    QImage out(coverage.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb base = tint.rgba();
    const int r = qRed(base), g = qGreen(base), b = qBlue(base), a = qAlpha(base);
    for (int y = 0; y < coverage.height(); ++y) {
        const uchar* in = coverage.constScanLine(y);
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < coverage.width(); ++x) {
            // Adding 127 before dividing by 255 rounds to nearest: coverage 128 under a tint of
            // alpha 128 gives 16511 / 255 = 64.
            const int alpha = (in[x] * a + 127) / 255;
            // The format is premultiplied, so the colour channels are scaled by the final alpha,
            // not by the coverage alone.
            line[x] = qRgba((r * alpha + 127) / 255, (g * alpha + 127) / 255,
                            (b * alpha + 127) / 255, alpha);
        }
    }
    return out;
}

// Holds no pixels, only what is needed to draw, so one icon serves different sizes, modes and
// pixel ratios.
class SymbolEngine final : public QIconEngine {
public:
    SymbolEngine(QString name, std::optional<QColor> tint)
        : name_(std::move(name)), tint_(std::move(tint)) {}

    QIconEngine* clone() const override { return new SymbolEngine(name_, tint_); }
    QString key() const override { return QStringLiteral("kr.symbol"); }
    QString iconName() override { return name_; }

    // Symbols are square: a request for 24 × 16 yields 16 × 16.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = qMin(size.width(), size.height());
        return {side, side};
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal dpr = Icons::pixelRatio(*painter);
        const QSize size = actualSize(rect.size(), mode, state);
        const QPixmap pm = Icons::pixmap(name_, size, colorFor(mode), dpr);
        // Centres the square in the rectangle: in one 30 wide and 20 high the side is 20 and the
        // left offset 5.
        const QRect target(rect.x() + (rect.width() - size.width()) / 2,
                           rect.y() + (rect.height() - size.height()) / 2, size.width(),
                           size.height());
        painter->drawPixmap(target, pm);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return Icons::pixmap(name_, actualSize(size, mode, state), colorFor(mode), scale);
    }

    bool isNull() override { return renderer(name_) == nullptr; }

private:
    QColor colorFor(QIcon::Mode mode) const {
        if (tint_) {
            // Only the disabled mode changes a fixed tint, and it scales the tint's own alpha: 0.5
            // becomes 0.2.
            QColor c = *tint_;
            if (mode == QIcon::Disabled)
                c.setAlphaF(c.alphaF() * 0.4f);
            return c;
        }
        const QPalette palette = QGuiApplication::palette();
        switch (mode) {
        case QIcon::Disabled:
            return palette.color(QPalette::Disabled, QPalette::WindowText);
        case QIcon::Selected:
            return palette.color(QPalette::Active, QPalette::HighlightedText);
        case QIcon::Normal:
        case QIcon::Active:
            break;
        }
        return palette.color(QPalette::Active, QPalette::WindowText);
    }

    QString name_;
    std::optional<QColor> tint_;
};

} // namespace

QIcon Icons::get(const QString& name) {
    if (!contains(name))
        return {};
    // The QIcon takes ownership of the engine.
    return QIcon(new SymbolEngine(name, std::nullopt));
}

QIcon Icons::get(const QString& name, const QColor& tint) {
    if (!contains(name))
        return {};
    return QIcon(new SymbolEngine(name, tint));
}

QImage Icons::mask(const QString& name, QSize devicePixels) {
    QSvgRenderer* r = renderer(name);
    if (!r || devicePixels.isEmpty())
        return {};
    QImage drawn(devicePixels, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read below.
        QPainter p(&drawn);
        p.setRenderHint(QPainter::Antialiasing);
        r->render(&p, QRectF(QPointF(0, 0), QSizeF(devicePixels)));
    }
    // Coverage is the ink's opacity less whatever white lies on it: white
    // strokes cut a symbol out of a filled shape, also where they overlap
    // edges, without needing masks the SVG renderer lacks.
    QImage coverage(devicePixels, QImage::Format_Alpha8);
    for (int y = 0; y < drawn.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        uchar* out = coverage.scanLine(y);
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb px = in[x];
            // Opaque black gives 255 - 0 = 255, opaque white 255 - 255 = 0, and black at half
            // opacity 128 - 0 = 128. In premultiplied form no channel exceeds alpha, so partly
            // transparent white also comes out as 0.
            const int lightness = (qRed(px) + qGreen(px) + qBlue(px)) / 3; // premultiplied
            out[x] = static_cast<uchar>(qMax(0, qAlpha(px) - lightness));
        }
    }
    return coverage;
}

QPixmap Icons::pixmap(const QString& name, QSize size, const QColor& tint, qreal devicePixelRatio) {
    if (size.isEmpty() || !contains(name))
        return {};
    // Rounds to whole device pixels: 18 at a ratio of 1.25 is 22.5 and becomes 23.
    const QSize device = (QSizeF(size) * devicePixelRatio).toSize();
    // The ratio is left out of the key because the pixels depend only on the device size: 16 at
    // ratio 2 and 32 at ratio 1 share an entry.
    const QString key = QStringLiteral("kr.symbol:%1:%2x%3:%4")
                            .arg(name)
                            .arg(device.width())
                            .arg(device.height())
                            .arg(tint.rgba(), 8, 16, QLatin1Char('0'));
    QPixmap pm;
    if (!QPixmapCache::find(key, &pm)) {
        pm = QPixmap::fromImage(tinted(mask(name, device), tint));
        QPixmapCache::insert(key, pm);
    }
    // Set after the lookup, since a shared entry may be wanted at another ratio. Pixmaps are
    // implicitly shared, so this detaches the local copy and leaves the cached one as it was.
    pm.setDevicePixelRatio(devicePixelRatio);
    return pm;
}

qreal Icons::pixelRatio(const QPainter& painter) {
    if (const QPaintEngine* engine = painter.paintEngine(); engine && engine->paintDevice())
        return engine->paintDevice()->devicePixelRatioF();
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

bool Icons::contains(const QString& name) {
    // True only if the file exists and parses; the first call for a name does the parsing and
    // later ones read the table.
    return !name.isEmpty() && renderer(name) != nullptr;
}

QStringList Icons::names() {
    // Needed here as well, because this may run before any renderer has been asked for. The files
    // are listed by name without being parsed.
    ensureResources();
    QStringList out;
    for (const QString& file : QDir(QStringLiteral(":/icons"))
                                   .entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name))
        out << file.chopped(4);
    return out;
}

} // namespace kr::ui
