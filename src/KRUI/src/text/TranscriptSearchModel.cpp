/*
 * Keeps a query and an unbounded step, and turns them into matches per text plus one active
 * position. Each call of results() reuses the matches found last time where it can, then maps the
 * step onto the matches of all texts counted in order.
 */
#include "text/TranscriptSearchModel.h"

#include "KRCore/TextServices.h"
#include "KRDocuments/TranscriptSearch.h"

namespace kr::ui {

TranscriptSearchModel::TranscriptSearchModel(QObject* parent) : QObject(parent) {}

void TranscriptSearchModel::setQuery(const QString& query) {
    if (query == query_)
        return;
    query_ = query;
    emit queryChanged();
    // Listeners of queryChanged run before this and still read the old step.
    setStep(0);
}

void TranscriptSearchModel::setStep(qint64 step) {
    if (step == step_)
        return;
    step_ = step;
    emit stepChanged();
}

bool TranscriptSearchModel::isEmpty() const {
    return kr::text::trimmed(query_).isEmpty();
}

TranscriptSearchResults TranscriptSearchModel::results(const QStringList& texts) {
    std::vector<Found> found;
    found.reserve(static_cast<size_t>(texts.size()));
    TranscriptSearchResults out;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString& text = texts[i];
        const auto cached = static_cast<size_t>(i);
        // The cache goes by position, so a text inserted in front makes the shifted ones be
        // searched again.
        if (cached < found_.size() && found_[cached].query == query_ && found_[cached].text == text)
            found.push_back(std::move(found_[cached]));
        else
            found.push_back({query_, text, TranscriptSearch::matches(query_, text)});
        out.panes.push_back(found.back().ranges);
    }
    found_ = std::move(found);

    const qint64 total = out.total();
    if (total == 0)
        return out;
    // The remainder of a negative number is negative in C++, hence the added total: with 3
    // matches, step -1 gives 2, the last.
    qint64 r = ((step_ % total) + total) % total;
    // With 2, 0 and 3 matches, r = 3 passes the first two panes as 1 and lands on the second match
    // of the third.
    for (size_t pane = 0; pane < out.panes.size(); ++pane) {
        const auto count = static_cast<qint64>(out.panes[pane].size());
        if (r < count) {
            out.active = TranscriptSearchResults::Position{static_cast<qsizetype>(pane),
                                                           static_cast<qsizetype>(r)};
            break;
        }
        r -= count;
    }
    return out;
}

} // namespace kr::ui
