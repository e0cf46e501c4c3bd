#include "live/LiveTranscriptFormat.h"

#include "KRDocuments/TranscriptParagraphs.h"
#include "live/LiveSourceMeasure.h"

#include <QStringView>

namespace kr::ui {

namespace {

void appendParagraphs(QString& out, const QStringList& paragraphs) {
    for (const QString& p : paragraphs) {
        if (!out.isEmpty())
            out += TranscriptParagraphs::separator();
        out += p;
    }
}

} // namespace

QString LiveTranscriptFormat::formatted(const QString& text, bool wasGrouped) {
    QString out;
    if (stable_ > 0 && stable_ <= text.size() && stable_ <= text_.size() &&
        QStringView(text).left(stable_) == QStringView(text_).left(stable_)) {
        // With a separator before the tail the text carries its own
        // paragraphs, grouped or not.
        const QString tail = text.mid(stable_);
        out = head_;
        appendParagraphs(out, TranscriptParagraphs::carriedParagraphs(tail));
        if (const qsizetype after = LiveSourceMeasure::afterLastSeparator(tail); after > 0) {
            appendParagraphs(head_, TranscriptParagraphs::carriedParagraphs(tail.left(after)));
            stable_ += after;
        }
        // No paragraph at all: the text is shown as it is.
        if (out.isEmpty())
            out = text;
    } else {
        out = TranscriptParagraphs::formattedTranscript(text, wasGrouped);
        stable_ = LiveSourceMeasure::afterLastSeparator(text);
        head_.clear();
        if (stable_ > 0)
            appendParagraphs(head_, TranscriptParagraphs::carriedParagraphs(text.left(stable_)));
    }
    text_ = text;
    return out;
}

} // namespace kr::ui
