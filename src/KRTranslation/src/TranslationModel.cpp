/*
 * Holds a source text, its translation and the mark translatedUpTo_ between what is translated and
 * what is not. Feeding text either keeps the translated prefix or resets everything;
 * pendingChunk() then says what to translate next, and revisionChanged tells listeners to ask. A
 * pass runs from beginTranslating() to an apply, fail or abandon call, while refine passes run
 * from beginRefining() to setFinalTranslation() or failRefining(). Each is known by the value of
 * pass_ at its start, so raising pass_ makes open work outdated. Positions count characters of the
 * grapheme index, not UTF-16 units.
 */
#include "KRTranslation/TranslationModel.h"

#include "GraphemeIndex.h"
#include "KRCore/TextServices.h"

#include <algorithm>

namespace kr::translation {

namespace {

const QString paragraphSeparator = QStringLiteral("\n\n");
constexpr qsizetype minimumUnbrokenRun = 60;

bool isBlank(const QString& s) {
    return text::trimmed(s).isEmpty();
}

// A character outside the basic plane takes two units, which are joined here. An empty view gives
// 0, and a lone surrogate is returned as it is.
char32_t firstCodePoint(QStringView c) {
    if (c.isEmpty())
        return 0;
    if (c.size() > 1 && QChar::isHighSurrogate(c[0].unicode()) &&
        QChar::isLowSurrogate(c[1].unicode()))
        return QChar::surrogateToUcs4(c[0], c[1]);
    return c[0].unicode();
}

bool isWhitespaceCharacter(QStringView c) {
    return text::isWhitespaceOrNewline(firstCodePoint(c));
}

// Only a character of a single unit counts, so a full stop carrying a combining mark is no
// sentence end. A line break is one.
bool isSentenceEnd(QStringView c) {
    static const char16_t ends[] = {u'.', u'!', u'?', 0x3002, 0xFF01, 0xFF1F, 0x2026, u'\n'};
    return c.size() == 1 &&
           std::find(std::begin(ends), std::end(ends), c[0].unicode()) != std::end(ends);
}

} // namespace

TranslationModel::TranslationModel(TranslationLanguage source, TranslationLanguage target,
                                   bool incremental, QObject* parent)
    : QObject(parent), source_(std::move(source)), target_(std::move(target)),
      incremental_(incremental), index_(std::make_unique<GraphemeIndex>()) {}

// Defined here because unique_ptr needs the complete GraphemeIndex type to destroy it.
TranslationModel::~TranslationModel() = default;

// Takes the first supported language that doesn't start with the system's two letters: for a
// system of "en-US", those starting with "en" are passed over. If none is left, the first of the
// list is used, so the list must not be empty.
TranslationLanguage TranslationModel::defaultTarget() {
    const QString system = TranslationLanguage::systemDefault().identifier().left(2);
    const auto& list = TranslationLanguage::supported();
    for (const auto& l : list)
        if (!l.identifier().startsWith(system))
            return l;
    return list.front();
}

const QString& TranslationModel::sourceText() const {
    return index_->text();
}

qsizetype TranslationModel::count() const {
    return index_->count();
}

// An empty text counts as fully translated, since 0 >= 0.
bool TranslationModel::isFullyTranslated() const {
    return translatedUpTo_ >= count();
}

// MARK: feeding

bool TranslationModel::assignSourceText(const QString& text) {
    if (text == index_->text())
        return false;
    index_->update(text);
    return true;
}

void TranslationModel::setSourceText(const QString& text) {
    if (!assignSourceText(text))
        return;
    emit sourceTextChanged();
    sourceTextDidChange();
}

// A whole-text model starts over at any change. An incremental one keeps its translation as long
// as the translated part is still the beginning of the text: after "One." is translated, "One.
// Two" continues, while "One. Two" resets.
void TranslationModel::sourceTextDidChange() {
    if (!incremental_) {
        resetAll();
        return;
    }
    if (count() < translatedUpTo_ || !sourceHasPrefix()) {
        resetAll();
        return;
    }
    // The running forced pass covers its own chunk; text added meanwhile is offered when that pass
    // is applied.
    if (forceWholePass_ && isTranslating_)
        return;
    if (pendingChunk())
        bumpRevision();
}

// Clears all that depends on the translation, but keeps committedPrefixLength_ and paragraphEnds_,
// which describe the source and were set just before by setLiveSource(). The two bumps come last,
// so that listeners find the cleared state.
void TranslationModel::resetAll() {
    setTranslatedText(QString());
    translatedPrefix_.clear();
    translatedUpTo_ = 0;
    passStart_ = 0;
    refreshedThrough_ = 0;
    setIsParagraphAligned(false);
    setIsRefined(false);
    forceWholePass_ = false;
    flushTail_ = false;
    setIsRefining(false);
    setError(std::nullopt);
    setRefineProgress(std::nullopt);
    bumpPass();
    bumpRevision();
}

bool TranslationModel::sourceHasPrefix() const {
    return index_->hasAt(0, translatedPrefix_);
}

void TranslationModel::setLiveSource(const QString& text, qsizetype committedCharacters,
                                     std::vector<qsizetype> paragraphEnds) {
    const bool changed = assignSourceText(text);
    // Clamped after the text is assigned, because count() must be that of the new text. Both
    // fields must be in place before sourceTextDidChange(), which asks for the pending chunk.
    committedPrefixLength_ = std::clamp<qsizetype>(committedCharacters, 0, count());
    paragraphEnds_ = std::move(paragraphEnds);
    if (changed) {
        emit sourceTextChanged();
        sourceTextDidChange();
        return;
    }
    // The text is the same, but a longer committed part or new paragraph ends can still make a
    // chunk ready.
    if (!incremental_)
        return;
    if (forceWholePass_ && isTranslating_)
        return;
    if (pendingChunk())
        bumpRevision();
}

void TranslationModel::setSource(const TranslationLanguage& language) {
    if (language == source_)
        return;
    setSourceLanguage(language);
    resetAll();
}

void TranslationModel::setTarget(const TranslationLanguage& language) {
    if (language == target_)
        return;
    setTargetLanguage(language);
    resetAll();
}

// Both languages are taken before the one reset, so that the text isn't offered with only one of
// them changed.
void TranslationModel::adopt(const TranslationModel& other) {
    bool taken = false;
    if (other.source_ != source_) {
        setSourceLanguage(other.source_);
        taken = true;
    }
    if (other.target_ != target_) {
        setTargetLanguage(other.target_);
        taken = true;
    }
    if (taken)
        resetAll();
}

// Loads a known translation for a text. The source goes in first, because a changed text may reset
// the model and would wipe a translation set earlier. With an empty translation the mark stays at
// 0 and the text counts as untranslated.
void TranslationModel::prime(const TranslationLanguage& source, const TranslationLanguage& target,
                             const QString& sourceText, const QString& translated, bool refined) {
    setSourceLanguage(source);
    setTargetLanguage(target);
    setSourceText(sourceText);
    setTranslatedText(target_.normalizingScript(translated));
    if (translated.isEmpty()) {
        translatedUpTo_ = 0;
        translatedPrefix_.clear();
    } else {
        translatedUpTo_ = count();
        translatedPrefix_ = index_->text();
    }
    setIsParagraphAligned(false);
    setIsRefined(refined && !translated.isEmpty());
    forceWholePass_ = false;
    setError(std::nullopt);
}

void TranslationModel::resetForNewSource() {
    // This resets only if the text changes; the call after it covers a model whose text was
    // already empty.
    setSourceText(QString());
    resetAll();
}

void TranslationModel::flushIncrementalTail() {
    if (!incremental_ || translatedUpTo_ >= count())
        return;
    // Makes pendingChunk() look past the committed part and take an unfinished sentence too. The
    // flag stays until the mark reaches the end of the text or the model is reset.
    flushTail_ = true;
    bumpRevision();
}

// MARK: pending work

std::optional<QString> TranslationModel::pendingChunk() const {
    const qsizetype n = count();
    // A forced pass takes the committed text from passStart_ on as one piece, without looking for
    // a sentence end.
    if (forceWholePass_) {
        const qsizetype limit = std::min(n, committedPrefixLength_);
        if (passStart_ < limit)
            return index_->slice(passStart_, limit);
        return std::nullopt;
    }
    if (incremental_) {
        if (n < translatedUpTo_)
            return std::nullopt;
        const qsizetype end = flushTail_ ? n : std::min(n, committedPrefixLength_);
        // The piece up to the next paragraph end is tried first, so that a chunk doesn't run into
        // the next paragraph. With the mark at 10, ends 25 and 40 and 30 characters committed, it
        // is 10 to 25. If that piece yields nothing, the stretch up to end is tried.
        const std::optional<qsizetype> p = endOfParagraph(translatedUpTo_);
        if (auto first = chunk(p && *p < end ? *p : end))
            return first;
        return chunk(end);
    }
    if (n == 0)
        return std::nullopt;
    if (translatedUpTo_ == n && !translatedText_.isEmpty())
        return std::nullopt;
    return index_->text();
}

// Returns the first larger entry, which is the nearest one only if paragraphEnds_ is in ascending
// order.
std::optional<qsizetype> TranslationModel::endOfParagraph(qsizetype after) const {
    for (qsizetype e : paragraphEnds_)
        if (e > after)
            return e;
    return std::nullopt;
}

bool TranslationModel::isAtEndOfParagraph(qsizetype x) const {
    return std::find(paragraphEnds_.begin(), paragraphEnds_.end(), x) != paragraphEnds_.end();
}

// Gives the text from the mark to end, or a shorter piece that can be translated by itself, or
// nullopt when it is better to wait for more. A blank piece is never offered.
std::optional<QString> TranslationModel::chunk(qsizetype end) const {
    if (translatedUpTo_ >= end || count() < end)
        return std::nullopt;
    const QString piece = index_->slice(translatedUpTo_, end);
    if (flushTail_ || isAtEndOfParagraph(end)) {
        if (isBlank(piece))
            return std::nullopt;
        return piece;
    }
    // The piece stops inside a paragraph: cut after its last sentence end, or,
    // in a long run without one, after its last space.
    qsizetype restStart = translatedUpTo_;
    // Leading whitespace is skipped for the search only: a line break there would pass for a
    // sentence end. The candidate below still starts at the mark, so the mark later moves over
    // that whitespace too.
    while (restStart < end && isWhitespaceCharacter(index_->character(restStart)))
        ++restStart;
    if (restStart == end)
        return std::nullopt;
    std::optional<qsizetype> cut;
    // For "Hi there. How are" with the mark at 0 and end 17, the full stop is at 8, so the cut is
    // 9; "Hi there." goes out and the rest waits.
    for (qsizetype i = end - 1; i >= restStart; --i) {
        if (isSentenceEnd(index_->character(i))) {
            cut = i + 1;
            break;
        }
    }
    if (!cut) {
        // A short run without a sentence end waits for more text. From 60 characters on it is cut
        // after its last space, or at end if it has none: with 70 characters and the last space at
        // 65, 66 go out and 4 wait.
        if (end - restStart < minimumUnbrokenRun)
            return std::nullopt;
        cut = end;
        for (qsizetype i = end - 1; i >= restStart; --i) {
            if (index_->character(i) == u" ") {
                cut = i + 1;
                break;
            }
        }
    }
    const QString candidate = index_->slice(translatedUpTo_, *cut);
    if (isBlank(candidate))
        return std::nullopt;
    return candidate;
}

std::optional<QStringList> TranslationModel::pendingParagraphs() const {
    if (!forceWholePass_ || paragraphEnds_.empty())
        return std::nullopt;
    const std::optional<QString> c = pendingChunk();
    if (!c)
        return std::nullopt;
    // Bounds are counted from passStart_. With passStart_ 10, ends 10, 25 and 40 and 32 characters
    // committed, length is 22 and the bounds are 0, 15 and 22, which gives the paragraphs 10 to 25
    // and 25 to 32.
    const qsizetype length = std::min(count(), committedPrefixLength_) - passStart_;
    std::vector<qsizetype> bounds{0};
    for (qsizetype e : paragraphEnds_) {
        const qsizetype v = e - passStart_;
        if (v >= 1 && v < length)
            bounds.push_back(v);
    }
    bounds.push_back(length);
    QStringList paragraphs;
    for (size_t i = 1; i < bounds.size(); ++i) {
        // Repeated or unordered ends would give an empty or backward slice.
        if (bounds[i - 1] >= bounds[i])
            continue;
        const QString p =
            text::trimmed(index_->slice(passStart_ + bounds[i - 1], passStart_ + bounds[i]));
        if (!p.isEmpty())
            paragraphs << p;
    }
    if (paragraphs.isEmpty())
        return std::nullopt;
    return paragraphs;
}

// MARK: system-translation passes

int TranslationModel::beginTranslating() {
    // Records where the pass begins and whether it is forced, for acceptsResult() to compare when
    // the answer comes. pass_ isn't raised here; the token is simply its present value.
    openPass_ = OpenPass{pass_, forceWholePass_,
                         forceWholePass_ ? passStart_ : (incremental_ ? translatedUpTo_ : 0)};
    setIsTranslating(true);
    setError(std::nullopt);
    return pass_;
}

void TranslationModel::endPass() {
    openPass_.reset();
    setIsTranslating(false);
}

// Decides whether an answer may still be used. Without a token it is taken unchecked. When it
// belongs to the open pass but is refused, the pass is closed here, so callers just return.
bool TranslationModel::acceptsResult(std::optional<int> token, const QString& chunk) {
    if (!token)
        return true;
    if (!openPass_ || openPass_->token != *token) {
        // Not the open pass: a late duplicate, or a result nobody asked for.
        return false;
    }
    if (*token != pass_) {
        // The open pass went stale (a reset, a refine, a re-translation): it is
        // over, and nothing it brings is taken.
        endPass();
        return false;
    }
    // The text the pass translated must still be where the pass began: a
    // stored translation primed meanwhile, or a change to uncommitted text,
    // leaves the answer without a place in this translation. (A whole-text
    // pass needs no check: every change of its text resets the model.)
    bool fits = openPass_->forced == forceWholePass_;
    if (fits && (forceWholePass_ || incremental_)) {
        // If the pass began at 40 and the mark has since moved to 90, the starts differ and the
        // answer is refused, even if the same words occur at 90.
        const qsizetype start = forceWholePass_ ? passStart_ : translatedUpTo_;
        fits = openPass_->start == start && index_->hasAt(start, chunk);
    }
    if (!fits) {
        endPass();
        offerNextChunk();
        return false;
    }
    return true;
}

void TranslationModel::applyTranslation(const QString& chunk, const QString& result,
                                        std::optional<int> token) {
    if (!acceptsResult(token, chunk))
        return;
    applyAccepted(chunk, result);
}

// Stores an answer that acceptsResult() let through and moves the mark. It closes the pass in
// every case, and returns false if nothing was stored, so that the caller doesn't mark the text as
// aligned.
bool TranslationModel::applyAccepted(const QString& chunk, const QString& result) {
    const QString text = target_.normalizingScript(result);
    if (isBlank(text) && !isBlank(chunk)) {
        // An empty answer for real text is no translation of it: the mark stays,
        // so the text is offered again at the next change.
        endPass();
        return false;
    }
    setIsRefined(false);
    if (forceWholePass_) {
        QStringList parts;
        // A pass that starts later in the text keeps the parts for the paragraphs before it. If
        // two paragraph ends lie at or before passStart_, the first two parts stay and the new
        // text replaces the others.
        if (passStart_ > 0) {
            parts = translatedText_.split(paragraphSeparator);
            parts = parts.mid(0, std::min<qsizetype>(parts.size(), paragraphsThrough(passStart_)));
        }
        parts << text;
        setTranslatedText(parts.join(paragraphSeparator));
        // Measured from the chunk and not from the whole text, because the source may have grown
        // while the pass ran.
        translatedUpTo_ = std::min(count(), passStart_ + text::graphemeCount(chunk));
        translatedPrefix_ = index_->slice(0, translatedUpTo_);
        // Remembers the last paragraph end this pass covered, which is where
        // retranslateRecentInBackground() may start next time.
        refreshedThrough_ = 0;
        for (qsizetype e : paragraphEnds_)
            if (e <= translatedUpTo_)
                refreshedThrough_ = std::max(refreshedThrough_, e);
        passStart_ = 0;
        setIsParagraphAligned(false);
        forceWholePass_ = false;
    } else if (incremental_) {
        const qsizetype chunkCount = text::graphemeCount(chunk);
        // A chunk reaching past the end of the text can't be placed, and the mark must not go
        // beyond count().
        if (count() < translatedUpTo_ + chunkCount) {
            endPass();
            return false;
        }
        // Asked before the mark moves, since the separator depends on where this chunk begins: a
        // blank line before a new paragraph, a single line break within one.
        const bool startsParagraph = isParagraphStart(translatedUpTo_);
        QString translated = translatedText_;
        if (!translated.isEmpty() && !text.isEmpty())
            translated += startsParagraph ? paragraphSeparator : QStringLiteral("\n");
        translated += text;
        translatedUpTo_ += chunkCount;
        translatedPrefix_ += chunk;
        setTranslatedText(translated);
        setIsParagraphAligned(!paragraphEnds_.empty());
        if (translatedUpTo_ >= count())
            flushTail_ = false;
    } else {
        setTranslatedText(text);
        translatedUpTo_ = count();
        translatedPrefix_ = index_->text();
    }
    endPass();
    setError(std::nullopt);
    // Offered after the pass is closed, so that listeners no longer see the model as translating.
    offerNextChunk();
    return true;
}

void TranslationModel::offerNextChunk() {
    if (pendingChunk())
        bumpRevision();
}

// True if x is a paragraph end or only whitespace lies between the last end before it and x. With
// an end at 20 and line breaks at 20 and 21, both 20 and 22 are starts. Without an end at or
// before x it is false.
bool TranslationModel::isParagraphStart(qsizetype x) const {
    std::optional<qsizetype> e;
    for (qsizetype end : paragraphEnds_)
        if (end <= x)
            e = std::max(e.value_or(end), end);
    if (!e)
        return false;
    if (*e == x)
        return true;
    if (count() < x)
        return false;
    for (qsizetype i = *e; i < x; ++i)
        if (!isWhitespaceCharacter(index_->character(i)))
            return false;
    return true;
}

// In an aligned translation this is also the number of parts that belong to the text before x.
qsizetype TranslationModel::paragraphsThrough(qsizetype x) const {
    return std::count_if(paragraphEnds_.begin(), paragraphEnds_.end(),
                         [x](qsizetype e) { return e <= x; });
}

void TranslationModel::applyParagraphTranslations(const QString& chunk, const QStringList& results,
                                                  std::optional<int> token) {
    if (!acceptsResult(token, chunk))
        return;
    QStringList normalized;
    for (const QString& r : results)
        normalized << target_.normalizingScript(r);
    // When no paragraph was answered, the pass ends and the existing translation stays, instead of
    // becoming a row of ellipses.
    if (std::all_of(normalized.begin(), normalized.end(),
                    [](const QString& r) { return r.isEmpty(); })) {
        endPass();
        return;
    }
    QStringList previous;
    // The old parts must be read before applyAccepted() replaces them. Those before passStart_ are
    // left out, so that index j means the same paragraph in both lists.
    if (isParagraphAligned_) {
        previous = translatedText_.split(paragraphSeparator);
        previous =
            previous.mid(std::min<qsizetype>(previous.size(), paragraphsThrough(passStart_)));
    }
    QStringList texts;
    // Results "A", "", "" with previous "x", "y" become "A", "y", "…". Each position keeps a text,
    // which keeps the later paragraphs in place.
    for (qsizetype j = 0; j < normalized.size(); ++j) {
        if (!normalized[j].isEmpty())
            texts << normalized[j];
        else if (j < previous.size() && !previous[j].isEmpty())
            texts << previous[j];
        else
            texts << QStringLiteral("…");
    }
    // Set afterwards, because the forced branch of applyAccepted() clears the alignment.
    if (applyAccepted(chunk, texts.join(paragraphSeparator)))
        setIsParagraphAligned(true);
}

// A message for a pass that isn't open is ignored, and an outdated pass is closed silently. The
// revision isn't raised, so a failure doesn't by itself offer the same chunk again.
void TranslationModel::fail(const QString& message, std::optional<int> token) {
    if (token && (!openPass_ || openPass_->token != *token))
        return;
    if (token && *token != pass_) {
        endPass();
        return;
    }
    endPass();
    // The error is shown only when there is no translation to show.
    if (translatedText_.isEmpty())
        setError(message);
}

// Closes the pass without an error; a token of another pass leaves the open one alone.
void TranslationModel::abandonTranslating(int token) {
    if (openPass_ && openPass_->token == token)
        endPass();
}

// MARK: re-translation

void TranslationModel::retranslateWhole() {
    if (index_->text().isEmpty())
        return;
    forceWholePass_ = true;
    passStart_ = 0;
    // The old translation disappears at once here, whereas the background variant keeps it until
    // the new one arrives.
    setTranslatedText(QString());
    translatedPrefix_.clear();
    translatedUpTo_ = 0;
    setIsParagraphAligned(false);
    setIsRefined(false);
    setError(std::nullopt);
    bumpPass();
    bumpRevision();
}

// Leaves the text, the mark and the alignment as they are until applyAccepted() replaces them.
// Nothing happens while a pass is running.
void TranslationModel::retranslateWholeInBackground() {
    if (index_->text().isEmpty() || isTranslating_)
        return;
    forceWholePass_ = true;
    passStart_ = 0;
    setError(std::nullopt);
    bumpPass();
    bumpRevision();
}

void TranslationModel::retranslateRecentInBackground() {
    if (index_->text().isEmpty() || isTranslating_)
        return;
    const qsizetype r = refreshedThrough_;
    // Starting at r needs an aligned translation that reaches r and has a part for each paragraph
    // up to it. With ends 30, 70 and 100 and r at 70, two parts are needed and the pass starts at
    // 70. Otherwise the whole text is done again.
    if (r > 0 && isParagraphAligned_ && translatedUpTo_ >= r &&
        translatedText_.split(paragraphSeparator).size() >= paragraphsThrough(r)) {
        passStart_ = r;
        forceWholePass_ = true;
        setError(std::nullopt);
        bumpPass();
        bumpRevision();
        return;
    }
    retranslateWholeInBackground();
}

// MARK: refine passes

int TranslationModel::beginRefining(int totalUnits) {
    setIsRefining(true);
    // Without a positive total there is no progress to show, and reportRefineProgress() then
    // ignores its calls.
    setRefineProgress(totalUnits >= 1 ? std::optional<RefineProgress>(RefineProgress{0, totalUnits})
                                      : std::nullopt);
    setError(std::nullopt);
    // Raising pass_ makes a draft pass that is still open outdated, so acceptsResult() refuses its
    // answer. The new number is the token of the refine pass.
    bumpPass();
    return pass_;
}

void TranslationModel::reportRefineProgress(int done, int token) {
    if (token != pass_ || !refineProgress_)
        return;
    RefineProgress p = *refineProgress_;
    // Keeps the count between 0 and the total, whatever the translator reports.
    p.done = std::clamp(done, 0, p.total);
    setRefineProgress(p);
}

// An outdated token or a blank text returns false and changes nothing. The refining state then
// stays on until failRefining() is called with the same token.
bool TranslationModel::setFinalTranslation(const QString& text, int token, bool paragraphAligned) {
    if (token != pass_ || isBlank(text))
        return false;
    // A draft pass opened while the refine ran (the text was not all
    // translated when it began) answers later: its pass ends here, so that
    // its answer never replaces the refined text, and a background
    // re-translation asked for before is not made.
    bumpPass();
    forceWholePass_ = false;
    passStart_ = 0;
    setTranslatedText(target_.normalizingScript(text));
    translatedUpTo_ = count();
    translatedPrefix_ = index_->text();
    setIsParagraphAligned(paragraphAligned);
    setIsRefined(true);
    setIsRefining(false);
    setRefineProgress(std::nullopt);
    setError(std::nullopt);
    return true;
}

// A draft that is already shown stays and hides the message; an outdated token must not switch off
// a newer refine pass.
void TranslationModel::failRefining(const QString& message, int token) {
    if (token != pass_)
        return;
    setIsRefining(false);
    setRefineProgress(std::nullopt);
    if (translatedText_.isEmpty())
        setError(message);
}

void TranslationModel::adoptTranslation(const QString& text, bool refined, bool paragraphAligned) {
    // Makes passes still under way outdated, so that their answers can't replace the adopted text.
    bumpPass();
    setTranslatedText(target_.normalizingScript(text));
    // An empty text puts the mark back to 0, so the source counts as untranslated; otherwise the
    // whole source counts as covered.
    if (text.isEmpty()) {
        translatedUpTo_ = 0;
        translatedPrefix_.clear();
    } else {
        translatedUpTo_ = count();
        translatedPrefix_ = index_->text();
    }
    setIsParagraphAligned(paragraphAligned);
    setIsRefined(refined && !text.isEmpty());
    setError(std::nullopt);
}

// MARK: observable fields

void TranslationModel::setSourceLanguage(const TranslationLanguage& language) {
    // The setters below emit only on a real change, and only after the field is written, so that a
    // slot reads the new value. The two bump methods have no such test and emit on every call.
    if (source_ == language)
        return;
    source_ = language;
    emit sourceChanged();
}

void TranslationModel::setTargetLanguage(const TranslationLanguage& language) {
    if (target_ == language)
        return;
    target_ = language;
    emit targetChanged();
}

void TranslationModel::setTranslatedText(const QString& text) {
    if (translatedText_ == text)
        return;
    translatedText_ = text;
    emit translatedTextChanged();
}

void TranslationModel::setIsTranslating(bool value) {
    if (isTranslating_ == value)
        return;
    isTranslating_ = value;
    emit isTranslatingChanged();
}

void TranslationModel::setError(const std::optional<QString>& value) {
    if (error_ == value)
        return;
    error_ = value;
    emit errorChanged();
}

// Tells listeners to look for pending work. It doesn't touch pass_, so a running pass stays valid.
void TranslationModel::bumpRevision() {
    ++revision_;
    emit revisionChanged(revision_);
}

void TranslationModel::setIsRefining(bool value) {
    if (isRefining_ == value)
        return;
    isRefining_ = value;
    emit isRefiningChanged();
}

void TranslationModel::setRefineProgress(const std::optional<RefineProgress>& value) {
    if (refineProgress_ == value)
        return;
    refineProgress_ = value;
    emit refineProgressChanged();
}

// Makes tokens handed out so far outdated. It doesn't ask for new work; callers that want some
// also call bumpRevision().
void TranslationModel::bumpPass() {
    ++pass_;
    emit passChanged();
}

void TranslationModel::setIsParagraphAligned(bool value) {
    if (isParagraphAligned_ == value)
        return;
    isParagraphAligned_ = value;
    emit isParagraphAlignedChanged();
}

void TranslationModel::setIsRefined(bool value) {
    if (isRefined_ == value)
        return;
    isRefined_ = value;
    emit isRefinedChanged();
}

} // namespace kr::translation
