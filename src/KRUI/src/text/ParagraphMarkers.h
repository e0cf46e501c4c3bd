#pragma once

#include "KRDocuments/TextRange.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QPainter;
class QTextEdit;

namespace kr::ui {

// Time labels beside the paragraphs of a transcript ("0:00", "12:34",
// "1:02:03") and the width of the gutter that holds them. The starts are used
// only when there is one for every paragraph of the text they face; a paragraph
// without a label shows its number instead.
struct ParagraphMarkers {
    QStringList labels; // an empty label: no start for that paragraph
    qreal gutter = minimumGutter;

    static constexpr qreal minimumGutter = 30;

    ParagraphMarkers() = default;
    ParagraphMarkers(const QList<double>& starts, const QString& facing);
    // The markers, or nothing when they would have no label.
    static std::optional<ParagraphMarkers> timed(const QList<double>& starts,
                                                 const QString& facing);

    // "m:ss" below an hour, "h:mm:ss" from an hour on, the start rounded to the
    // second (halves away from zero); an empty label for a start that is not a
    // number of seconds, 0:00 for one before the recording began.
    static QString label(double seconds);
    // The gutter for a list of labels: the widest label (by characters) plus
    // 10, never below 30.
    static qreal width(const QStringList& labels);
    // 10 points, medium weight, digits of one width.
    static QFont labelFont();
    // What paragraph i shows: its label, or its number from 1 when it has none.
    QString text(int paragraph) const;

    // Draws the labels of the paragraphs (ranges of the view's text) that meet
    // a rectangle of the view's document; the painter draws in document
    // coordinates.
    void draw(QPainter& painter, const QRectF& dirty, const QTextEdit& view,
              const std::vector<TextRange>& ranges, std::optional<int> picked) const;

    friend bool operator==(const ParagraphMarkers&, const ParagraphMarkers&) = default;
};

} // namespace kr::ui
