#pragma once

// Screenshots of widgets that a test takes and checks: each is written as a
// PNG file (into the folder a variable names, for a person to look at, else
// into a throw-away folder) and read back, so that a test sees what a person
// would open.

#include <QDir>
#include <QImage>
#include <QRect>
#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

namespace kr::test::kit {

class Screenshots {
public:
    // The folder named by the environment variable when it is set.
    explicit Screenshots(const char* variable) : folder_(qEnvironmentVariable(variable)) {
        if (folder_.isEmpty()) {
            temporary_ = std::make_unique<QTemporaryDir>();
            folder_ = temporary_->path();
        }
        QDir().mkpath(folder_);
    }

    // Grabs the widget as it is on screen, writes it as <name> and returns the
    // image read back from that file (null when it could not be written).
    QImage take(QWidget* widget, const QString& name) const {
        const QString path = QDir(folder_).filePath(name);
        if (!widget->grab().save(path))
            return {};
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    }

    const QString& folder() const { return folder_; }

private:
    QString folder_;
    std::unique_ptr<QTemporaryDir> temporary_;
};

// How many colours an area of an image holds, counted up to `limit`: an area
// nothing was drawn in has one, an area with text has many (antialiasing).
inline int coloursIn(const QImage& image, QRect area = {}, int limit = 64) {
    if (area.isNull())
        area = image.rect();
    area &= image.rect();
    QSet<QRgb> seen;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            seen.insert(image.pixel(x, y));
            if (seen.size() >= limit)
                return limit;
        }
    return int(seen.size());
}

// The share of pixels in which two images of one size differ (1 when their
// sizes differ).
inline double differingShare(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull())
        return 1;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    return double(differing) / (qint64(a.width()) * a.height());
}

// Where a widget sits in a screenshot of one of its ancestors.
inline QRect areaOf(const QWidget* widget, const QWidget* shot) {
    return QRect(widget->mapTo(shot, QPoint(0, 0)), widget->size());
}

} // namespace kr::test::kit
