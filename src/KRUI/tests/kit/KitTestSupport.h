#pragma once

// Helpers for the interface kit's widget tests: the light and dark palettes
// they are drawn under, renders to images, pixel reading, a scoped reduce-motion
// switch, and the gallery of rendered states (written as PNG files when
// KR_GALLERY_DIR names a folder).

#include "kit/ReduceMotion.h"

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace kr::test::kit {

enum class Look { light, dark };
const char* lookName(Look look);
QPalette palette(Look look);

// The widget as drawn at the given pixel ratio, unpremultiplied ARGB; what is
// outside the widget's own painting is transparent.
QImage render(QWidget* widget, qreal devicePixelRatio = 1.0);
QColor pixel(const QImage& image, int x, int y);
// Colours equal within a tolerance per channel (alpha included).
bool near(const QColor& a, const QColor& b, int tolerance = 2);

// Pins the kit's reduce-motion switch for the life of the guard.
class MotionGuard {
public:
    explicit MotionGuard(bool reduceMotion);
    ~MotionGuard();
    MotionGuard(const MotionGuard&) = delete;
    MotionGuard& operator=(const MotionGuard&) = delete;

private:
    std::optional<bool> previous_;
};

// One gallery sheet: a titled column of labelled states of one widget kind,
// drawn on a window of the given look.
class GallerySheet {
public:
    GallerySheet(const QString& name, Look look);
    ~GallerySheet();

    // Adds a state; the widget is owned by the sheet.
    QWidget* add(const QString& caption, QWidget* widget);
    QWidget* window() const { return window_; }
    void show();
    // Renders the sheet at 2x and writes it to $KR_GALLERY_DIR/<name>-<look>.png
    // when that variable is set; returns the image either way.
    QImage write();

private:
    QString name_;
    Look look_;
    QWidget* window_;
    QWidget* body_;
};

} // namespace kr::test::kit
