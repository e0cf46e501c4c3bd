#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

class QPainter;

namespace kr::ui {

// The interface's symbols, keyed by the symbol names the views use
// ("record.circle", "pause.fill", "gobackward.15", ...). They are bundled SVG
// files (resources/icons), not theme icons, which are missing on many desktops
// and under a virtual display. Each file is a single-colour mask: black ink,
// with white marking what is cut out of a filled shape; the mask is tinted when
// drawn.
class Icons {
public:
    // A symbol drawn in the window-text colour of the application palette for
    // the icon's mode (disabled and selected modes included), read each time it
    // is drawn so that it follows light and dark palettes. A null icon for an
    // unknown name.
    static QIcon get(const QString& name);
    // A symbol drawn in one fixed colour; disabled mode at 40% of it.
    static QIcon get(const QString& name, const QColor& tint);

    // The symbol in the given colour, size (logical pixels) and pixel ratio.
    static QPixmap pixmap(const QString& name, QSize size, const QColor& tint,
                          qreal devicePixelRatio = 1.0);
    // The symbol's coverage (alpha only) at a size in device pixels; empty for
    // an unknown name.
    static QImage mask(const QString& name, QSize devicePixels);

    // The pixel ratio a painter really draws at: that of the device its engine
    // paints on, which differs from the widget's own when a widget is rendered
    // into an image of another density.
    static qreal pixelRatio(const QPainter& painter);

    static bool contains(const QString& name);
    static QStringList names();
};

} // namespace kr::ui
