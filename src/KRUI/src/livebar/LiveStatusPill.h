#pragma once

#include "livebar/StatusPillRule.h"

#include <QWidget>
#include <optional>

class QLabel;

namespace kr::ui {

class CaptureStatusIndicator;
class ImportProgressIndicator;

// What the recorder is doing and for how long, at the trailing end of the live
// toolbar: the status glyph, a short word when there is one, the import's
// progress and the elapsed time, on a capsule tinted with the status colour.
// One accessibility element.
class LiveStatusPill final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 30;
    static constexpr int kHorizontalPadding = 12;
    static constexpr int kSpacing = 8;
    static constexpr int kGlyphSize = 9;
    static constexpr qreal kCapsuleOpacity = 0.14;

    explicit LiveStatusPill(QWidget* parent = nullptr);

    void show(const StatusPillSpec& spec, const QString& elapsedText,
              std::optional<double> importFraction);
    const StatusPillSpec& spec() const { return spec_; }
    QColor statusColor() const;
    static QColor color(StatusTone tone, const QPalette& palette);

    CaptureStatusIndicator* indicator() const { return indicator_; }
    QLabel* wordLabel() const { return word_; }
    QLabel* elapsedLabel() const { return elapsed_; }
    ImportProgressIndicator* progress() const { return progress_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    StatusPillSpec spec_;
    CaptureStatusIndicator* indicator_ = nullptr;
    QLabel* word_ = nullptr;
    ImportProgressIndicator* progress_ = nullptr;
    QLabel* elapsed_ = nullptr;
};

} // namespace kr::ui
