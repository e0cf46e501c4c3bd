// The draft run: engine turn, classification, chunking, section by section
// streaming, merges and the empty-section rules; and the briefing's state.

#include "KRInference/BriefingDraft.h"

#include "KRCore/Cancellation.h"
#include "KRCore/TextServices.h"
#include "KRInference/ContentWords.h"
#include "KRInference/TranscriptBriefer.h"

#include <QCoroFuture>
#include <algorithm>
#include <initializer_list>

// Locals that live across a suspension are declared outside loops and every
// awaited call is made in a statement of its own: g++ 12 destroys some
// temporaries of a co_await expression twice.

namespace kr {

namespace {

using Step = BriefingDraft::Step;

// The number counts from one: the first of three chunks is part 1 of 3.
Step partStep(BriefingSection section, qsizetype number, qsizetype count) {
    return {Step::Kind::part, section, number, count};
}

// Trims white space, then the characters a model dresses an empty answer in.
QString strippedForEmptyTest(const QString& text) {
    static const QStringList edges = {
        QStringLiteral("-"), QStringLiteral("*"),  QStringLiteral("•"),  QStringLiteral("."),
        QStringLiteral(" "), QStringLiteral("\n"), QStringLiteral("\""), QStringLiteral("'")};
    // Works on whole user-perceived characters. For * "x." the loops drop the star, space and
    // quote in front, then the quote and full stop behind, leaving x; a text made up of edge
    // characters alone becomes empty.
    const QStringList characters = kr::text::graphemes(kr::text::trimmed(text));
    qsizetype b = 0, e = characters.size();
    while (b < e && edges.contains(characters[b]))
        ++b;
    while (e > b && edges.contains(characters[e - 1]))
        --e;
    return characters.mid(b, e - b).join(QString());
}

} // namespace

// The default clock is monotonic, so a change of the system time cannot distort the display
// intervals.
BriefingDraft::BriefingDraft(std::shared_ptr<InferenceEngine> engine, qsizetype maxChunkChars)
    : engine_(std::move(engine)), maxChunkChars_(maxChunkChars),
      clock_([] { return std::chrono::steady_clock::now(); }) {}

// A destructor cannot await the task, so this only asks it to stop; stop() is the call that also
// waits for the end.
BriefingDraft::~BriefingDraft() {
    task_.cancel();
}

// Refuses, without touching any state, when there is no engine, no transcript or a draft already
// running. Otherwise it completes when the draft has ended, and the result says whether a usable
// briefing was written.
QCoro::Task<bool> BriefingDraft::generate(Request request) {
    if (!engine_ || request.transcript.isEmpty() || isGenerating_)
        co_return false;
    // Raised before the resets below, so show() and clear() called by an observer during them are
    // refused.
    setGenerating(true);
    setFailed(false);
    setOutput(QString());
    setStep(std::nullopt);
    setDetectedType(std::nullopt);
    setProducedNothing(false);

    // A snapshot of what the draft needs, so that later changes to these members do not affect a
    // draft under way.
    Run run;
    run.transcript = std::move(request.transcript);
    run.forcedType = request.forcedType;
    run.maxChars = maxChunkChars_;
    run.spokenLanguage = std::move(request.spokenLanguage);
    run.headingLanguage = std::move(request.headingLanguage);
    run.engine = engine_;
    run.coordinator = coordinator_;
    // From here on, writes by a draft of an earlier generation are dropped by the isCurrent
    // checks.
    run.generation = ++generation_;
    const CancellableTask<bool> task =
        CancellableTask<bool>::start([this, run](std::stop_token stop) {
            // The captured run is const and the stop token exists only once the task starts, so
            // the token goes into a copy.
            Run started = run;
            started.stop = std::move(stop);
            return draft(std::move(started));
        });
    task_ = task;
    const bool succeeded = co_await task.result();

    if (task_ == task)
        task_ = {};
    setStep(std::nullopt);
    // Lowered last: an observer may start the next draft from this notification, and by then the
    // old task and step are cleared and nothing below overwrites the new ones.
    setGenerating(false);
    co_return succeeded;
}

// Text written so far stays, and the generating flag remains up until the task has really ended.
void BriefingDraft::cancel() {
    task_.cancel();
}

// Cancels and waits until the draft is over; returns at once when none is running. The handle is
// copied because generate() clears task_ when the same task finishes.
QCoro::Task<void> BriefingDraft::stop() {
    const CancellableTask<bool> task = task_;
    if (!task.isValid())
        co_return;
    task.cancel();
    co_await task.result();
}

// Puts an existing text and type in place of a draft, clearing what the last run left; ignored
// while a draft is running.
void BriefingDraft::show(const QString& text, std::optional<RecordingType> type) {
    if (isGenerating_)
        return;
    setOutput(text);
    setDetectedType(type);
    setFailed(false);
    setStep(std::nullopt);
    setProducedNothing(false);
}

void BriefingDraft::clear() {
    if (isGenerating_)
        return;
    empty();
}

// Unlike clear(), this also works during a draft. The generating flag is not lowered here but by
// generate() once the cancelled task ends, so a new draft is refused until then.
void BriefingDraft::reset() {
    task_.cancel();
    // Whatever the cancelled draft still writes belongs to the old generation.
    ++generation_;
    empty();
}

void BriefingDraft::empty() {
    setOutput(QString());
    setDetectedType(std::nullopt);
    setFailed(false);
    setStep(std::nullopt);
    setProducedNothing(false);
}

// The setters store the value before calling this, so the observer reads the new state. It runs
// synchronously and may call back into this object.
void BriefingDraft::notify(Field field) const {
    if (observer_)
        observer_(field);
}

// Like the other setters, notifies only on a real change, so repeated resets cause no needless
// updates.
void BriefingDraft::setOutput(const QString& value) {
    if (output_ == value)
        return;
    output_ = value;
    notify(Field::output);
}

void BriefingDraft::appendToOutput(const QString& piece) {
    if (piece.isEmpty())
        return;
    output_ += piece;
    notify(Field::output);
}

void BriefingDraft::setStep(const std::optional<Step>& value) {
    if (step_ == value)
        return;
    step_ = value;
    notify(Field::step);
}

void BriefingDraft::setGenerating(bool value) {
    if (isGenerating_ == value)
        return;
    isGenerating_ = value;
    notify(Field::generating);
}

void BriefingDraft::setFailed(bool value) {
    if (failed_ == value)
        return;
    failed_ = value;
    notify(Field::failed);
}

void BriefingDraft::setProducedNothing(bool value) {
    if (producedNothing_ == value)
        return;
    producedNothing_ = value;
    notify(Field::producedNothing);
}

void BriefingDraft::setDetectedType(std::optional<RecordingType> value) {
    if (detectedType_ == value)
        return;
    detectedType_ = value;
    notify(Field::detectedType);
}

// The draft changes the visible state through this and its two siblings, or behind an isCurrent
// check of its own, so a draft that outlives reset() cannot write over the emptied state.
void BriefingDraft::writeOutput(const Run& run, const QString& value) {
    if (isCurrent(run))
        setOutput(value);
}

void BriefingDraft::writeAppend(const Run& run, const QString& piece) {
    if (isCurrent(run))
        appendToOutput(piece);
}

void BriefingDraft::writeStep(const Run& run, const std::optional<Step>& value) {
    if (isCurrent(run))
        setStep(value);
}

// Only the emptiness of "after" matters: the first heading starts the text, a later one is set off
// by a blank line, as in "\n\n## Name\n\n".
QString BriefingDraft::heading(BriefingSection section, const QString& after,
                               const QString& language) {
    const QString line = QStringLiteral("## ") + ContentWords::in(language).heading(section) +
                         QStringLiteral("\n\n");
    return after.isEmpty() ? line : QStringLiteral("\n\n") + line;
}

// For a complete reply: nothing but edge characters, or the sentinel in any letter case, means the
// section has no content.
bool BriefingDraft::isEmptySection(const QString& text) {
    const QString stripped = strippedForEmptyTest(text);
    return stripped.isEmpty() ||
           stripped.compare(BriefingSection::emptySentinel(), Qt::CaseInsensitive) == 0;
}

// For a reply still growing: true while the text so far could yet turn into the sentinel. With a
// sentinel ABC, "- ab" would still be held back, while "abd" would not.
bool BriefingDraft::mayStillBeEmpty(const QString& text) {
    const QString stripped = strippedForEmptyTest(text);
    return stripped.isEmpty() ||
           BriefingSection::emptySentinel().startsWith(stripped, Qt::CaseInsensitive);
}

// Without a coordinator the run uses the engine directly and unloads it afterwards; with one, the
// body runs inside a turn of the engine.
QCoro::Task<bool> BriefingDraft::draft(Run run) {
    if (!run.coordinator) {
        const std::shared_ptr<InferenceEngine> engine = run.engine;
        auto body = draftBody(run, engine);
        // The unload below is reached after an engine error too, because runGeneration turns
        // exceptions into the failed flag instead of passing them on.
        const bool succeeded = co_await std::move(body);
        // Also when cancelled before it began: the model is never left loaded.
        auto unloading = engine->unload();
        co_await std::move(unloading);
        co_return succeeded;
    }
    auto turn =
        run.coordinator->withEngine(true, [this, run](std::shared_ptr<InferenceEngine> engine) {
            return draftBody(run, std::move(engine));
        });
    const std::optional<bool> succeeded = co_await std::move(turn);
    // A turn that yields no result counts as not succeeded.
    co_return succeeded.value_or(false);
}

// A run stopped before its turn came changes nothing. The exceptions of the generation do not
// surface here, so success is read from the state.
QCoro::Task<bool> BriefingDraft::draftBody(Run run, std::shared_ptr<InferenceEngine> engine) {
    if (run.stop.stop_requested())
        co_return false;
    auto generation = runGeneration(run, engine);
    co_await std::move(generation);
    // failed_ and output_ belong to the object, not to the run, so they say something about this
    // run only while it is current. An empty output is no success even though it is no failure.
    const bool succeeded =
        !run.stop.stop_requested() && isCurrent(run) && !failed_ && !output_.isEmpty();
    if (succeeded && followUp_) {
        // Clears the drafting step first, since the follow-up is not part of it. The follow-up
        // still has the engine, as the turn or the unload ends only after this body.
        writeStep(run, std::nullopt);
        // The briefing stands whatever the follow-up does.
        try {
            auto followUp = followUp_(engine, run.stop);
            co_await std::move(followUp);
        } catch (...) {
        }
    }
    co_return succeeded;
}

// Runs the whole draft and sorts its exceptions: a cancellation leaves the state as it is,
// anything else sets the failed flag.
QCoro::Task<void> BriefingDraft::runGeneration(Run run, std::shared_ptr<InferenceEngine> engine) {
    std::exception_ptr failure;
    try {
        const TranscriptBriefer briefer(
            engine, TranscriptBriefer::outputLanguage(run.spokenLanguage, run.transcript));
        auto all = draftAll(run, briefer);
        co_await std::move(all);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // Once a stop was requested, whatever exception came out counts as a cancellation; a
    // CancellationError counts as one even without a request.
    bool cancelled = run.stop.stop_requested();
    try {
        std::rethrow_exception(failure);
    } catch (const CancellationError&) {
        cancelled = true;
    } catch (...) {
    }
    if (!cancelled && isCurrent(run))
        setFailed(true);
}

// The references point into the frame of runGeneration, which awaits this task; it must not be
// started and left to run on its own.
QCoro::Task<void> BriefingDraft::draftAll(const Run& run, const TranscriptBriefer& briefer) {
    RecordingType type = RecordingType::other;
    if (run.forcedType) {
        type = *run.forcedType;
    } else {
        writeStep(run, Step{Step::Kind::analyzing});
        auto classifying = briefer.classifyType(run.transcript, run.stop);
        type = co_await std::move(classifying);
    }
    throwIfCancelled(run.stop);
    // A type chosen by the caller is published as well, not only a classified one.
    if (isCurrent(run))
        setDetectedType(type);

    // A provider, when set, replaces the default sections of the type altogether.
    const std::vector<BriefingSection> sections =
        sectionsProvider_ ? sectionsProvider_(type) : type.sections();

    // Off the GUI thread: a long transcript takes a while to split, and the
    // engine's context window is read from its configuration file. Characters
    // are not tokens (CJK text takes about one a character): a chunk is cut
    // further until its request fits that window.
    QFuture<QStringList> chunking =
        TranscriptBriefer::chunkOffThread(run.transcript, run.maxChars, briefer.engine());
    const QStringList chunks = co_await chunking;

    // The summary is left out because draftSummary goes over the chunks itself.
    std::vector<BriefingSection> others;
    for (const BriefingSection s : sections)
        if (s != BriefingSection::summary)
            others.push_back(s);

    Drafts drafts;
    QStringList parts;
    for (size_t i = 0; i < sections.size(); ++i) {
        throwIfCancelled(run.stop);
        if (sections[i] == BriefingSection::summary) {
            auto summary = draftSummary(run, briefer, chunks);
            co_await std::move(summary);
            continue;
        }
        // The part drafts of all other sections are made in one go when the first of them is due,
        // so a summary that comes earlier is on display before this long step. The map is filled
        // by then, which keeps later sections from repeating it. With a single chunk it stays
        // empty and draftSection reads the chunk directly.
        if (chunks.size() >= 2 && drafts.empty()) {
            auto drafting = draftParts(run, others, chunks, briefer);
            drafts = co_await std::move(drafting);
        }
        const auto found = drafts.find(sections[i].value());
        parts = found == drafts.end() ? QStringList() : found->second;
        auto section = draftSection(run, briefer, sections[i], chunks, parts);
        co_await std::move(section);
    }
    // A summary heading is written unconditionally, so a current run can end empty only when the
    // summary is not among the sections.
    if (isCurrent(run))
        setProducedNothing(output_.isEmpty());
}

QCoro::Task<void> BriefingDraft::draftSummary(const Run& run, const TranscriptBriefer& briefer,
                                              const QStringList& chunks) {
    // The summary has no empty-section rule, so its heading goes out at once and the reply is
    // streamed behind it.
    writeAppend(run, heading(BriefingSection::summary, output_, run.headingLanguage));
    // Includes the heading, so that the cleaning at the end touches the text of this section only.
    const QString before = output_;
    if (chunks.size() == 1) {
        auto streaming = append(run, briefer.stream(chunks.first(), BriefingSection::summary));
        co_await std::move(streaming);
    } else {
        auto mapping = mapReduce(run, BriefingSection::summary, chunks, briefer);
        const QStringList parts = co_await std::move(mapping);
        auto streaming = append(run, briefer.combineStream(parts, BriefingSection::summary));
        co_await std::move(streaming);
    }
    // The raw reply was shown as it came in; now its cleaned form replaces it. The check matters
    // because after a reset output_ no longer begins with the saved text.
    if (isCurrent(run))
        setOutput(before + TranscriptBriefer::collapsingRepeatedLines(output_.mid(before.size())));
}

// Holds the heading and text back until the reply can no longer be the empty sentinel, so a
// section without content leaves no trace in the output.
QCoro::Task<void> BriefingDraft::draftSection(const Run& run, const TranscriptBriefer& briefer,
                                              BriefingSection section, const QStringList& chunks,
                                              const QStringList& parts) {
    writeStep(run, Step{Step::Kind::extracting, section});
    std::optional<TextStream> reply;
    if (chunks.size() == 1) {
        reply.emplace(briefer.stream(chunks.first(), section));
    } else {
        auto reducing = reduce(run, section, parts, briefer);
        const QStringList merged = co_await std::move(reducing);
        reply.emplace(briefer.combineStream(merged, section));
    }

    // Every write below sets the whole output to this prefix plus the section, which lets the end
    // of the method take the section out again.
    const QString before = output_;
    const QString headingLine = heading(section, before, run.headingLanguage);
    QString text;
    bool shown = false;
    auto lastCheck = now();
    std::exception_ptr failure;
    {
        // A stop wakes the reader at once and stops the generation.
        std::stop_callback onStop(run.stop, [queue = reply->queue()] { queue.cancel(); });
        try {
            std::optional<QString> piece;
            for (;;) {
                piece = co_await reply->next();
                if (!piece)
                    break;
                throwIfCancelled(run.stop);
                text += *piece;
                // Pieces that come too soon are only collected. This limits both the emptiness
                // test and the redraws to one per interval; the rest is written after the loop.
                if (now() - lastCheck < displayInterval)
                    continue;
                // Once shown, a section is not hidden again while it streams.
                if (!shown)
                    shown = !mayStillBeEmpty(text);
                if (shown)
                    writeOutput(run, before + headingLine + text);
                lastCheck = now();
            }
            // A cancelled queue can end the loop just as a finished reply does; without this check
            // a cut-off text would pass for a complete one.
            throwIfCancelled(run.stop);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Keeps what arrived before the error or stop, uncleaned, unless it might still be an empty
    // answer; the exception then goes on to runGeneration.
    if (failure) {
        if (shown || !mayStillBeEmpty(text))
            writeOutput(run, before + headingLine + text);
        std::rethrow_exception(failure);
    }
    const QString cleaned = TranscriptBriefer::collapsingRepeatedLines(text);
    // For an empty section this restores the earlier output, which also removes a heading already
    // shown.
    writeOutput(run, isEmptySection(cleaned) ? before : before + headingLine + cleaned);
}

// For chunks A and B and sections s and t the requests run As, At, Bs, Bt.
QCoro::Task<BriefingDraft::Drafts>
BriefingDraft::draftParts(const Run& run, const std::vector<BriefingSection>& sections,
                          const QStringList& chunks, const TranscriptBriefer& briefer) {
    // Chunk by chunk, so consecutive requests open with the same chunk and the
    // engine can keep that prefix.
    Drafts drafts;
    QString reply;
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        for (const BriefingSection section : sections) {
            throwIfCancelled(run.stop);
            writeStep(run, partStep(section, i + 1, chunks.size()));
            auto drafting = briefPart(run, briefer, chunks[i], section);
            reply = co_await std::move(drafting);
            // As the outer loop goes by chunk, each section collects its replies in transcript
            // order, which the later merges rely on. Empty answers are kept too.
            drafts[section.value()].append(reply);
        }
    }
    co_return drafts;
}

// Drafts one section for every chunk, then shortens the replies until one final merge can take
// them. The caller makes that final request.
QCoro::Task<QStringList> BriefingDraft::mapReduce(const Run& run, BriefingSection section,
                                                  const QStringList& chunks,
                                                  const TranscriptBriefer& briefer) {
    QStringList replies;
    QString reply;
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        throwIfCancelled(run.stop);
        writeStep(run, partStep(section, i + 1, chunks.size()));
        auto drafting = briefPart(run, briefer, chunks[i], section);
        reply = co_await std::move(drafting);
        replies.append(reply);
    }
    auto reducing = reduce(run, section, replies, briefer);
    co_return co_await std::move(reducing);
}

// Repeats merge passes until the parts fit within maxChars together or only one is left. With a
// limit of 100, three parts of 40 are too long; if a pass merges two of them into 30, the
// remaining two parts fit and are returned. The result can thus hold several parts, and a single
// part over the limit comes back as it is.
QCoro::Task<QStringList> BriefingDraft::reduce(const Run& run, BriefingSection section,
                                               QStringList parts,
                                               const TranscriptBriefer& briefer) {
    QStringList merged;
    while (TranscriptBriefer::joinedLength(parts) > run.maxChars && parts.size() > 1) {
        throwIfCancelled(run.stop);
        writeStep(run, Step{Step::Kind::combining, section, 0, parts.size()});
        auto pass = briefer.reduceOnce(parts, section, run.maxChars);
        merged = co_await std::move(pass);
        // When no two neighbours fit together a pass merges nothing, and every
        // further pass would do the same: the final merge takes what remains.
        if (merged.size() >= parts.size())
            break;
        // Reached only when the pass left fewer parts, so the loop must end.
        parts = merged;
    }
    co_return parts;
}

QCoro::Task<QString> BriefingDraft::briefPart(const Run& run, const TranscriptBriefer& briefer,
                                              const QString& chunk, BriefingSection section) {
    // The whole draft of one chunk, as brief() makes it, but stopped with the run.
    auto collecting = collect(briefer.stream(chunk, section), run.stop);
    const QString reply = co_await std::move(collecting);
    // Cleaned here already, so repeated lines do not take up room in the merge requests.
    co_return TranscriptBriefer::collapsingRepeatedLines(reply);
}

// Adds a reply to the output as it arrives, at most once per interval. The stream is taken by
// value, so this coroutine's frame owns it for as long as it is read.
QCoro::Task<void> BriefingDraft::append(const Run& run, TextStream stream) {
    QString pending;
    auto lastUpdate = now();
    std::exception_ptr failure;
    {
        // The callback cancels the queue on a stop request, so the loop does not sit waiting for a
        // next piece.
        std::stop_callback onStop(run.stop, [queue = stream.queue()] { queue.cancel(); });
        try {
            std::optional<QString> piece;
            for (;;) {
                piece = co_await stream.next();
                if (!piece)
                    break;
                throwIfCancelled(run.stop);
                pending += *piece;
                if (now() - lastUpdate >= displayInterval) {
                    writeAppend(run, pending);
                    pending.clear();
                    lastUpdate = now();
                }
            }
            // As in draftSection, a stream ended by the stop must not look like a finished reply.
            throwIfCancelled(run.stop);
        } catch (...) {
            // Held back so that the pending text is written before the error goes on to the
            // caller.
            failure = std::current_exception();
        }
    }
    // What came in since the last update is never lost, however the reply ended.
    writeAppend(run, pending);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kr
