#pragma once

#include <QWidget>
#include <array>
#include <optional>

class QVariantAnimation;

namespace kr::ui {

// Fifteen small segments that light up with the microphone's level and hold
// one peak segment. A meter that is not measuring is drawn at half strength
// with every segment unlit.
class InputLevelMeter final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSegments = 15;
    static constexpr int kSegmentWidth = 5;
    static constexpr int kSegmentHeight = 15;
    static constexpr int kSpacing = 3;
    static constexpr qreal kLitOpacity = 0.85;
    static constexpr qreal kUnlitOpacity = 0.22;
    static constexpr qreal kIdleOpacity = 0.5;
    static constexpr int kFadeMs = 50;

    using Lit = std::array<bool, kSegments>;

    explicit InputLevelMeter(QWidget* parent = nullptr);

    // Level and peak are 0…1 (anything else, not-a-number included, is
    // brought into that range); live is whether the meter is measuring.
    void setReading(float level, float peak, bool isLive);
    float level() const { return level_; }
    float peak() const { return peak_; }
    bool isLive() const { return live_; }

    // The segments lit for a reading: those below level × 15, and the peak
    // segment.
    static Lit litSegments(float level, float peak, bool isLive);
    static std::optional<int> peakIndex(float peak, bool isLive);
    // The accessibility value: "N percent, peak M percent" or "Not listening".
    static QString spokenValue(float level, float peak, bool isLive);

    // The strength each segment is drawn at now (it fades over 50 ms).
    qreal segmentOpacity(int index) const { return shown_[size_t(index)]; }
    QVariantAnimation* fadeAnimation() const { return fade_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void settle();

    float level_ = 0;
    float peak_ = 0;
    bool live_ = false;
    std::array<qreal, kSegments> from_{};
    std::array<qreal, kSegments> target_{};
    std::array<qreal, kSegments> shown_{};
    QVariantAnimation* fade_ = nullptr;
};

} // namespace kr::ui
