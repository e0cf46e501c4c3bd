#pragma once

#include <QWidget>
#include <optional>

class QLabel;
class QProgressBar;

namespace kr::ui {

// How much of an imported file has been transcribed: a short bar and a
// percentage (or, compact, the percentage alone in a small font). It shows
// nothing, and takes no space, while no import with a known length is being
// transcribed.
class ImportProgressIndicator final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBarWidth = 56;
    // A slim bar, as status bars carry them, rather than a full-height control.
    static constexpr int kBarHeight = 6;
    static constexpr int kMinimumTextWidth = 38;
    static constexpr int kSpacing = 6;

    explicit ImportProgressIndicator(bool compact = false, QWidget* parent = nullptr);

    // The transcribed fraction (0…1) while an import is transcribing; none when
    // no import runs or it is finishing.
    void setFraction(std::optional<double> fraction);
    std::optional<double> fraction() const { return fraction_; }
    bool isCompact() const { return compact_; }

    // The percentage for a fraction: truncated to a whole percent, in the
    // interface language. A fraction that is not a number reads as 0.
    static int wholePercent(double fraction);
    static QString percentText(double fraction);

    QLabel* percentLabel() const { return label_; }
    QProgressBar* bar() const { return bar_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void syncVisibility();

    bool compact_;
    std::optional<double> fraction_;
    QProgressBar* bar_ = nullptr;
    QLabel* label_ = nullptr;
};

} // namespace kr::ui
