#pragma once

#include <QList>
#include <QString>

namespace kr::ui {

// The input of the paragraph time labels: the paragraph starts in seconds and
// the formatted text the labels face. The lists are compared first, as they
// are the cheaper test.
struct MarkerSource {
    QList<double> starts;
    QString text;

    friend bool operator==(const MarkerSource& a, const MarkerSource& b) {
        return a.starts == b.starts && a.text == b.text;
    }
};

} // namespace kr::ui
