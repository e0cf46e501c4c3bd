#pragma once

#include "KRDocuments/TextRange.h"
#include "KRDocuments/TranscriptSearchResults.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

namespace kr::ui {

// The search of one area of a pane (its transcript or its briefing): the
// committed query and how far the user has stepped through the matches. The
// owner asks for results with the texts exactly as its panes show them; the
// model keeps the last matches per pane, so a redraw that changes neither the
// query nor a text costs one comparison per text. GUI thread only.
class TranscriptSearchModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(qint64 step READ step WRITE setStep NOTIFY stepChanged)

public:
    explicit TranscriptSearchModel(QObject* parent = nullptr);

    const QString& query() const { return query_; }
    // A different query makes the first match active again (step back to 0).
    void setQuery(const QString& query);
    // How often the user moved on from the first match; negative after moving
    // back, never limited to the number of matches.
    qint64 step() const { return step_; }
    void setStep(qint64 step);

    // The query holds nothing but white space.
    bool isEmpty() const;
    // The matches of the query in each text and the active one; changes nothing
    // anyone observes.
    TranscriptSearchResults results(const QStringList& texts);

signals:
    void queryChanged();
    void stepChanged();

private:
    struct Found {
        QString query;
        QString text;
        std::vector<TextRange> ranges;
    };

    QString query_;
    qint64 step_ = 0;
    std::vector<Found> found_;
};

} // namespace kr::ui
