// The transcription a quit left unfinished: where its text ended is kept in
// the settings, and the next start transcribes the rest of the recording from
// its file.
#include "KRSession/RecordingSession.h"

#include <KRAudioCapture/WAVFile.h>
#include <KRCore/ProcessingRate.h>
#include <KRCore/Settings.h>
#include <KRTranscription/StreamingTranscriber.h>
#include <QCoroFuture>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace kr::session {

using transcription::StreamingTranscriber;
using transcription::TranscriptSpan;
using transcription::TranscriptUpdate;

namespace {

// An update of a pass that began `from` seconds into the recording, on the
// recording's time line.
TranscriptUpdate movedBy(TranscriptUpdate update, double from) {
    update.replaceFromTime += from;
    update.committedThrough += from;
    for (TranscriptSpan& span : update.spans) {
        span.startTime += from;
        span.endTime += from;
    }
    return update;
}

} // namespace

void RecordingSession::keepUntranscribedRest() {
    if (rest_) {
        keepRestFrom(restKeptThrough());
        return;
    }
    if (s_.state == CaptureState::idle || s_.isImporting || !s_.lastRecordingPath)
        return;
    if (!(transcriptionBacklogSeconds() > 0) && !s_.isWrappingUp)
        return;
    nlohmann::json rest = nlohmann::json::object();
    rest["recording"] = QFileInfo(*s_.lastRecordingPath).fileName().toStdString();
    rest["from"] = std::max(0.0, accumulator_.transcribedThrough());
    settings::untranscribedRest.store(*defaults_, rest);
}

void RecordingSession::keepRestFrom(double seconds) {
    if (!rest_)
        return;
    nlohmann::json rest = nlohmann::json::object();
    rest["recording"] = QFileInfo(rest_->path).fileName().toStdString();
    rest["from"] = seconds;
    settings::untranscribedRest.store(*defaults_, rest);
}

std::optional<double> RecordingSession::untranscribedFrom(const QString& recordingPath) const {
    const std::optional<nlohmann::json> rest = settings::untranscribedRest.stored(*defaults_);
    if (!rest || !rest->is_object())
        return std::nullopt;
    const auto name = rest->find("recording");
    const auto from = rest->find("from");
    if (name == rest->end() || !name->is_string() || from == rest->end() || !from->is_number())
        return std::nullopt;
    if (QString::fromStdString(name->get<std::string>()) != QFileInfo(recordingPath).fileName())
        return std::nullopt;
    const double seconds = from->get<double>();
    if (!std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    return seconds;
}

QCoro::Task<bool> RecordingSession::transcribeRest(double from) {
    if (s_.state != CaptureState::idle || isStarting_ || s_.isImporting || s_.isWrappingUp ||
        rest_ || !s_.lastRecordingPath || !std::isfinite(from) || from < 0)
        co_return false;
    QPointer<RecordingSession> self(this);
    set(Field::isWrappingUp, &State::isWrappingUp, true);
    rest_ = Rest{.path = *s_.lastRecordingPath,
                 .from = from,
                 .text = {},
                 .committedThrough = from,
                 .base = s_.transcript,
                 .baseStarts = s_.paragraphStarts,
                 .snapshotAt = env_.clock->seconds()};
    const bool done = co_await transcribeRestOf(rest_->path, from);
    if (!self)
        co_return false;
    s_.transcriptLag = TranscriptLag::none();
    emit changed(Field::transcriptLag);
    if (!s_.instantRecording) {
        const auto transcriber = transcriber_;
        co_await transcriber->release();
        if (!self)
            co_return false;
    }
    // What came is kept even when the transcription stopped short; the next
    // start takes it up from there.
    co_await keepRestProgress();
    if (!self)
        co_return false;
    if (done)
        settings::untranscribedRest.remove(*defaults_);
    rest_.reset();
    set(Field::isWrappingUp, &State::isWrappingUp, false);
    co_return done;
}

QCoro::Task<bool> RecordingSession::transcribeRestOf(QString path, double from) {
    QPointer<RecordingSession> self(this);
    const auto transcriber = transcriber_;
    try {
        co_await transcriber->prepare();
    } catch (const std::exception&) {
        co_return false;
    }
    if (!self)
        co_return false;
    const QFuture<int64_t> counted = files_.run([path]() -> int64_t {
        try {
            return int64_t(WAVFileInfo::read(path).frames);
        } catch (const AudioFileError&) {
            return -1;
        }
    });
    const int64_t frames = co_await counted;
    if (!self || frames < 0)
        co_return false;

    // The passes stop where they are once this session goes.
    const std::stop_token gone = gone_.get_token();
    auto streaming = std::make_shared<StreamingTranscriber>(
        transcriber, std::nullopt, config_.refineSeconds, refineWindowSeconds, commitMarginSeconds,
        overlapSeconds);
    const auto apply = [this, from](const TranscriptUpdate& update) {
        const TranscriptUpdate moved = movedBy(update, from);
        rest_->text.apply(moved);
        rest_->committedThrough = std::max(rest_->committedThrough, moved.committedThrough);
    };
    const auto first = std::min(frames, int64_t(std::llround(from * processingSampleRate)));
    for (int64_t at = first; at < frames; at += RecordingRun::readBackFrames) {
        const int64_t count = std::min(RecordingRun::readBackFrames, frames - at);
        const QFuture<std::vector<float>> read = files_.run([path, at, count] {
            try {
                return WAVFrames::read(path, at, count);
            } catch (const AudioFileError&) {
                return std::vector<float>{};
            }
        });
        std::vector<float> samples = co_await read;
        if (!self)
            co_return false;
        // A stretch the file cannot give back is silence, so the text after
        // it keeps its times.
        samples.resize(size_t(count), 0.f);
        std::vector<TranscriptUpdate> updates;
        try {
            updates = co_await streaming->append(std::move(samples), false, gone);
        } catch (const std::exception&) {
            // Counted by the transcriber, which goes on with the next block.
        }
        if (!self)
            co_return false;
        for (const TranscriptUpdate& update : updates)
            apply(update);
        if (!updates.empty()) {
            showRest();
            // Kept as a live recording's text is, so that a quit or a crash
            // from here on takes the rest up where it stood.
            if (env_.clock->seconds() - rest_->snapshotAt >= config_.snapshotInterval) {
                co_await keepRestProgress();
                if (!self)
                    co_return false;
            }
        }
        const double left = std::floor(double(frames - at - count) / processingSampleRate);
        if (s_.transcriptLag != TranscriptLag::finishing(left)) {
            s_.transcriptLag = TranscriptLag::finishing(left);
            emit changed(Field::transcriptLag);
        }
    }
    bool whole = true;
    std::optional<TranscriptUpdate> last;
    try {
        last = co_await streaming->finish(gone);
    } catch (const transcription::PartialFinishError& partial) {
        last = partial.committed;
        whole = false;
    } catch (const std::exception&) {
        whole = false;
    }
    if (!self)
        co_return false;
    if (last)
        apply(*last);
    // The file is transcribed to its end: all of its text is final.
    if (whole)
        rest_->committedThrough =
            std::max(rest_->committedThrough, double(frames) / processingSampleRate);
    showRest();
    co_return whole;
}

void RecordingSession::showRest() {
    auto grouped = rest_->text.grouped();
    if (grouped.text.isEmpty())
        return;
    // The rest begins a paragraph of its own after the text that was kept.
    QString text = rest_->base;
    std::vector<double> starts = rest_->baseStarts;
    if (!text.isEmpty())
        text += transcription::SpanParagraphs::separator;
    text += grouped.text;
    starts.insert(starts.end(), grouped.paragraphStarts.begin(), grouped.paragraphStarts.end());
    set(Field::transcript, &State::transcript, std::move(text));
    set(Field::paragraphStarts, &State::paragraphStarts, std::move(starts));
    set(Field::committedTranscript, &State::committedTranscript, s_.transcript);
}

double RecordingSession::restKeptThrough() const {
    return std::max(rest_->from, rest_->committedThrough);
}

SessionSnapshot RecordingSession::restSnapshot() const {
    // Only the text that is final: the text after it is transcribed again
    // from where it ends, and would otherwise be there twice.
    const double through = restKeptThrough();
    std::vector<TranscriptSpan> settled;
    for (const TranscriptSpan& span : rest_->text.spans()) {
        if (span.endTime > through + 0.001)
            break;
        settled.push_back(span);
    }
    const auto grouped = transcription::SpanParagraphs::grouped(settled);
    SessionSnapshot s;
    s.transcript = rest_->base;
    s.paragraphStarts = rest_->baseStarts;
    if (!grouped.text.isEmpty()) {
        if (!s.transcript.isEmpty())
            s.transcript += transcription::SpanParagraphs::separator;
        s.transcript += grouped.text;
        s.paragraphStarts.insert(s.paragraphStarts.end(), grouped.paragraphStarts.begin(),
                                 grouped.paragraphStarts.end());
    }
    s.audioPath = rest_->path;
    s.startedAt = s_.startedAt ? *s_.startedAt : env_.clock->wallNow();
    s.duration = s_.lastDuration;
    // The language the session was stored with stays.
    return s;
}

bool RecordingSession::pendingHoldsRest() const {
    if (!rest_ || !pending_ || !pending_->record())
        return false;
    const std::optional<QString>& name = pending_->record()->audioFileName;
    return name && *name == QFileInfo(rest_->path).fileName();
}

QCoro::Task<void> RecordingSession::keepRestProgress() {
    QPointer<RecordingSession> self(this);
    rest_->snapshotAt = env_.clock->seconds();
    // Saved or discarded meanwhile: the text has no session to go to.
    if (!pendingHoldsRest())
        co_return;
    const double through = restKeptThrough();
    const QUuid id = pending_->record()->id;
    reportAdvanced(restSnapshot());
    // The place moves on only once the text it follows is stored: moved
    // first (or after a write that failed), a crash would leave a stretch
    // untranscribed for good.
    const QFuture<bool> stored = pending_->flushStored(id);
    const bool held = co_await stored;
    if (!self || !rest_ || !held)
        co_return;
    keepRestFrom(through);
}

} // namespace kr::session
