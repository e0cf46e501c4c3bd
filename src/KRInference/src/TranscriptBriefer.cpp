/*
 * Turns transcripts into briefings, titles and a recording type by building prompts, sending them
 * to the engine and cleaning the replies. A long transcript is first cut into chunks that fit a
 * character limit and, where the engine reports a context window, a token budget. Each chunk can
 * then be briefed, and the partial results merged by combine or, group by group, by reduceOnce.
 * Lengths and cuts are measured in whole user-visible characters, so no cut splits one. The prompt
 * builders and chunkBudget must stay in step, since the budget is derived from the prompts'
 * wording and layout.
 */
#include "KRInference/TranscriptBriefer.h"

#include "KRCore/SerialExecutor.h"
#include "KRCore/TextServices.h"
#include "KRInference/DominantLanguage.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace kr {

namespace {
const QString transcriptHeading = QStringLiteral("Transcript:\n");
const QString blankLine = QStringLiteral("\n\n");
const QString titleSystemPrompt =
    QStringLiteral("You write concise titles. Reply with ONLY a title of 3 to 6 words. No quotes, "
                   "no punctuation at the end, no preamble.");
const QString titleRequest =
    QStringLiteral("Write a short title for this recording based on its transcript. ");
const QString classifySystemPrompt =
    QStringLiteral("You classify transcripts. Reply with ONLY one word: meeting, lecture, "
                   "interview, or other. No other text.");
const QString classifyRequest =
    QStringLiteral("What kind of recording is this transcript from? Choose the closest: meeting, "
                   "lecture, interview, other.\n\n");

// The characters of a text as (offset, length) slices, in order.
struct Graphemes {
    // The bounds hold one more entry than there are characters: "ab" gives 0, 1, 2 and a count of
    // 2. Valid indexes for at() are therefore 0 to count() - 1, while slice() also accepts count()
    // as its end.
    explicit Graphemes(const QString& s) : text(s), bounds(kr::text::graphemeBoundaries(s)) {}
    qsizetype count() const { return static_cast<qsizetype>(bounds.size()) - 1; }
    QStringView at(qsizetype i) const {
        return QStringView(text).mid(bounds[i], bounds[i + 1] - bounds[i]);
    }
    // Characters [from, to) as a string.
    QString slice(qsizetype from, qsizetype to) const {
        return text.mid(bounds[from], bounds[to] - bounds[from]);
    }
    // Only a reference: the source string must outlive this object and stay unchanged while it is
    // in use.
    const QString& text;
    std::vector<qsizetype> bounds;
};

// Only the ASCII space and the tab; a no-break or ideographic space stays as
// text.
bool isAsciiSpaceOrTab(QChar c) {
    return c == u' ' || c == u'\t';
}

QString trimmedSpacesAndTabs(const QString& s) {
    return kr::text::trimmedWhere(s, isAsciiSpaceOrTab);
}

// Removes whole characters from both ends while they are in the set.
QString trimmedCharacters(const QString& s, std::initializer_list<QStringView> set) {
    const Graphemes g(s);
    auto inSet = [&](qsizetype i) {
        return std::any_of(set.begin(), set.end(), [&](QStringView c) { return g.at(i) == c; });
    };
    // The second loop stops at b, so a text made up wholly of listed characters yields an empty
    // slice instead of crossed bounds.
    qsizetype b = 0, e = g.count();
    while (b < e && inSet(b))
        ++b;
    while (e > b && inSet(e - 1))
        --e;
    return g.slice(b, e);
}

// The comparison is with a whole character, so a full stop that carries a combining mark does not
// match.
bool isSentenceTerminator(QStringView character) {
    return character == u"." || character == u"!" || character == u"?" || character == u"\n";
}

// Scripts that estimatedTokenCount charges at one token per code point.
bool isCjk(char32_t cp) {
    return kr::text::isIdeographic(cp) || (cp >= 0x3040 && cp <= 0x30FF) || // kana
           (cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x3130 && cp <= 0x318F) ||
           (cp >= 0xAC00 && cp <= 0xD7AF); // hangul
}

// This coroutine and the similar ones below take what they need by value, so a reply that arrives
// after the briefer is gone still has its stream, engine and texts.
QCoro::Task<QString> briefCollected(TextStream stream) {
    co_return TranscriptBriefer::collapsingRepeatedLines(co_await collect(std::move(stream)));
}

QCoro::Task<QString> titleCleaned(QCoro::Task<QString> reply) {
    co_return TranscriptBriefer::cleanTitle(co_await std::move(reply));
}

QCoro::Task<RecordingType> typeParsed(QCoro::Task<QString> reply) {
    co_return RecordingType::parse(co_await std::move(reply));
}

QCoro::Task<QString> combineCollected(std::shared_ptr<InferenceEngine> engine, QString system,
                                      QString user) {
    co_return TranscriptBriefer::collapsingRepeatedLines(
        co_await engine->generateText(system, user));
}

// Runs the groups one after another and returns one entry per group, in order. A group of one has
// nothing to merge, so its text passes through without an engine call.
QCoro::Task<QStringList> reduceGroups(std::shared_ptr<InferenceEngine> engine,
                                      TranslationLanguage language, BriefingSection section,
                                      std::vector<QStringList> groups) {
    QStringList results;
    for (const QStringList& group : groups) {
        if (group.size() == 1) {
            results << group.first();
            continue;
        }
        const QString user = TranscriptBriefer::combinePrompt(section, group, language);
        results << TranscriptBriefer::collapsingRepeatedLines(
            co_await engine->generateText(section.systemPrompt(), user));
    }
    co_return results;
}
} // namespace

TranscriptBriefer::TranscriptBriefer(std::shared_ptr<InferenceEngine> engine,
                                     TranslationLanguage language)
    : engine_(std::move(engine)), language_(std::move(language)) {}

QString TranscriptBriefer::systemPrompt() {
    return QStringLiteral("You are an assistant that drafts concise, faithful briefings from "
                          "transcripts. Use only what the transcript actually says.");
}

TranslationLanguage TranscriptBriefer::outputLanguage(const std::optional<QString>& spoken,
                                                      const QString& transcript) {
    // A recognised spoken language wins. The transcript is examined only when that code is absent
    // or unmatched, and if its language is not matched either, the result is automatic.
    const TranslationLanguage fromSpoken = TranslationLanguage::matching(spoken);
    if (!fromSpoken.isAuto())
        return fromSpoken;
    return TranslationLanguage::matching(dominantLanguageCode(transcript));
}

QString TranscriptBriefer::languageDirective(const TranslationLanguage& language) {
    if (language.isAuto())
        return QStringLiteral("Write your answer in the same language as the transcript.");
    return QStringLiteral("Write your answer in ") + language.promptName() + u'.';
}

QString TranscriptBriefer::userPrompt(BriefingSection section, const QString& transcript,
                                      const TranslationLanguage& language) {
    const QString directive = languageDirective(language);
    // A summary puts its request before the transcript. Other sections put the transcript first,
    // so their prompts for one chunk share the same beginning.
    if (section == BriefingSection::summary)
        return section.instruction() + u' ' + directive + blankLine + transcriptHeading +
               transcript;
    return transcriptHeading + transcript + blankLine + section.instruction() + u' ' + directive;
}

TextStream TranscriptBriefer::stream(const QString& transcript, BriefingSection section) const {
    if (section == BriefingSection::summary)
        return engine_->generate(section.systemPrompt(),
                                 userPrompt(section, transcript, language_));
    // Every non-summary section of a chunk opens with the same system message and
    // context, which the engine can keep prefilled from one section to the next.
    return engine_->generate(systemPrompt(), transcriptHeading + transcript,
                             section.instruction() + u' ' + languageDirective(language_));
}

QCoro::Task<QString> TranscriptBriefer::brief(const QString& transcript,
                                              BriefingSection section) const {
    return briefCollected(stream(transcript, section));
}

QCoro::Task<QString> TranscriptBriefer::title(const QString& transcript,
                                              std::stop_token stop) const {
    // Only the opening requestPrefixChars characters are sent, which bounds the request however
    // long the recording is.
    const QString user = titleRequest + languageDirective(language_) + blankLine +
                         kr::text::graphemePrefix(transcript, requestPrefixChars);
    return titleCleaned(engine_->generateLabel(titleSystemPrompt, user, std::move(stop)));
}

QCoro::Task<RecordingType> TranscriptBriefer::classifyType(const QString& transcript,
                                                           std::stop_token stop) const {
    const QString user = classifyRequest + kr::text::graphemePrefix(transcript, requestPrefixChars);
    return typeParsed(engine_->generateLabel(classifySystemPrompt, user, std::move(stop)));
}

// Reduces a chatty reply to a bare title. For example, "Budget Review." in quotes, followed by a
// line of explanation, loses the explanation, then the quotes, then the full stop, and ends as
// Budget Review. An empty reply gives an empty title, which callers must expect.
QString TranscriptBriefer::cleanTitle(const QString& reply) {
    QString title = kr::text::trimmed(reply);
    {
        // Only the first non-empty line counts. A CR LF pair is one character
        // but still ends the line.
        const Graphemes g(title);
        qsizetype start = 0;
        QString first;
        // Runs one step past the last character so that a final line without a line break is also
        // taken. At that step the end test must come first, because at(count()) would read beyond
        // the bounds.
        for (qsizetype i = 0; i <= g.count(); ++i) {
            const bool end = i == g.count();
            if (end || g.at(i) == u"\n" || g.at(i) == u"\r\n") {
                if (i > start) {
                    first = g.slice(start, i);
                    break;
                }
                start = i + 1;
            }
        }
        title = first;
    }
    // Quotes go before punctuation: while a closing quote still stands at the end, the full stop
    // inside it cannot be reached.
    title =
        trimmedCharacters(title, {u"\"", u"'", u"\u201C", u"\u201D", u"\u2018", u"\u2019", u" "});
    title = trimmedCharacters(title, {u".", u"\u3002", u"!", u"\uFF01", u"?", u"\uFF1F"});
    // The cut can fall just after a word, so the space it leaves at the end is trimmed again.
    if (kr::text::graphemeCount(title) > maxTitleChars)
        title = trimmedSpacesAndTabs(kr::text::graphemePrefix(title, maxTitleChars));
    return title;
}

// Each terminator stays with the sentence it ends, and pieces that are blank after trimming are
// dropped. Text after the last terminator forms a final sentence.
QStringList TranscriptBriefer::sentences(const QString& text) {
    const Graphemes g(text);
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < g.count(); ++i) {
        if (!isSentenceTerminator(g.at(i)))
            continue;
        const QString piece = kr::text::trimmed(g.slice(start, i + 1));
        if (!piece.isEmpty())
            out << piece;
        start = i + 1;
    }
    const QString rest = kr::text::trimmed(g.slice(start, g.count()));
    if (!rest.isEmpty())
        out << rest;
    // Blank input comes back as it was, so the result always has at least one entry.
    if (out.isEmpty())
        out << text;
    return out;
}

// Packs sentences greedily into chunks of at most maxChars, joined by one space. With a limit of
// 10, "Aaaa. Bbb. Cc." gives "Aaaa. Bbb.", since 5 + 1 + 4 just fits, and then "Cc.", since 10 + 1
// + 3 does not. Text within the limit is returned untouched, without being split into sentences.
QStringList TranscriptBriefer::chunk(const QString& text, qsizetype maxChars) {
    // A limit below one character could never make progress.
    maxChars = std::max<qsizetype>(maxChars, 1);
    if (kr::text::graphemeCount(text) <= maxChars)
        return {text};
    QStringList chunks;
    QString current;
    qsizetype currentLength = 0;
    auto close = [&] {
        if (!current.isEmpty())
            chunks << current;
        current.clear();
        currentLength = 0;
    };
    for (const QString& sentence : sentences(text)) {
        const Graphemes g(sentence);
        const qsizetype n = g.count();
        if (n > maxChars) {
            // The chunk in progress must be closed first, or the slices of the long sentence would
            // come before it.
            close();
            qsizetype cut = 0;
            // With 25 characters and a limit of 10, two slices of 10 are stored and the last 5
            // stay open for following sentences. The strict comparison leaves at least one
            // character over, so the open chunk is never empty.
            while (n - cut > maxChars) {
                chunks << g.slice(cut, cut + maxChars);
                cut += maxChars;
            }
            current = g.slice(cut, n);
            currentLength = n - cut;
        } else if (current.isEmpty()) {
            current = sentence;
            currentLength = n;
        } else if (currentLength + 1 + n > maxChars) {
            close();
            current = sentence;
            currentLength = n;
        } else {
            current += u' ';
            current += sentence;
            currentLength += 1 + n;
        }
    }
    close();
    return chunks;
}

// Splits by characters first, then splits again each piece that costs too many tokens. Pieces keep
// their order, because a split piece is replaced in place by its parts. Without a counter the
// character split stands alone.
QStringList TranscriptBriefer::chunk(const QString& text, qsizetype maxChars,
                                     const TokenBudget& budget) {
    const QStringList byCharacters = chunk(text, maxChars);
    if (!budget.countTokens)
        return byCharacters;
    const qsizetype maxTokens = std::max<qsizetype>(budget.maxTokens, 1);
    QStringList out;
    for (const QString& piece : byCharacters) {
        const qsizetype tokens = budget.countTokens(piece);
        const qsizetype length = kr::text::graphemeCount(piece);
        // A single character cannot be divided, so it is kept even when it exceeds the budget.
        // This also guarantees a length of at least 2 below, which the clamp's upper bound of
        // length - 1 needs.
        if (tokens <= maxTokens || length <= 1) {
            out << piece;
            continue;
        }
        // Aim a little below the proportional share so one more round is rarely
        // needed; always strictly shorter than the piece, so this ends.
        const double share = static_cast<double>(maxTokens) / static_cast<double>(tokens);
        // A piece of 1000 characters costing 200 tokens against a budget of 100 has a share of
        // 0.5, so the next limit is 450 characters.
        qsizetype smaller = static_cast<qsizetype>(std::floor(length * share * 0.9));
        smaller = std::clamp<qsizetype>(smaller, 1, length - 1);
        out << chunk(piece, smaller, budget);
    }
    return out;
}

QFuture<QStringList> TranscriptBriefer::chunkOffThread(QString text, qsizetype maxChars,
                                                       std::shared_ptr<InferenceEngine> engine) {
    // One executor serves every call and is created on first use. The job owns its text and a
    // share of the engine, so the caller need not keep either alive.
    static SerialExecutor executor(QStringLiteral("briefing text"));
    return executor.run([text = std::move(text), maxChars, engine = std::move(engine)] {
        const auto window = engine ? engine->contextWindow() : std::nullopt;
        // An engine that reports no context window gives nothing to derive a budget from, so only
        // the character limit applies.
        if (!window)
            return TranscriptBriefer::chunk(text, maxChars);
        // The estimate is far off for some scripts (Devanagari takes about
        // three times the tokens it guesses): the model's own count decides
        // whenever its tokenizer can be read.
        InferenceEngine::TokenCounter count = engine->tokenCounter();
        if (!count)
            count = &TranscriptBriefer::estimatedTokenCount;
        return TranscriptBriefer::chunk(
            text, maxChars,
            chunkBudget(std::move(count), window->contextTokens, window->replyTokens));
    });
}

TokenBudget TranscriptBriefer::chunkBudget(std::function<qsizetype(const QString&)> countTokens,
                                           qsizetype contextTokens, qsizetype replyTokens) {
    // The longest request wrapped around a chunk: any section, any directive,
    // and room for the chat template's own markers.
    constexpr qsizetype templateMarkers = 32;
    // Length in text units stands in for token cost here, which spares counting each directive for
    // each section.
    QString longestDirective = languageDirective(TranslationLanguage::automatic());
    for (const auto& l : TranslationLanguage::supported()) {
        const QString d = languageDirective(l);
        if (d.size() > longestDirective.size())
            longestDirective = d;
    }
    qsizetype overhead = 0;
    for (auto c : BriefingSection::allCases()) {
        const BriefingSection s(c);
        // Mirrors how stream() and userPrompt() lay out a request, with the transcript left out. A
        // change to either layout has to be repeated here, or the reserve no longer matches what
        // is sent.
        const QString system = s.isAskedAlone() ? s.systemPrompt() : systemPrompt();
        const QString user =
            s.isAskedAlone()
                ? s.instruction() + u' ' + longestDirective + blankLine + transcriptHeading
                : transcriptHeading + blankLine + s.instruction() + u' ' + longestDirective;
        overhead = std::max(overhead, countTokens(system) + countTokens(user));
    }
    // With a context of 4096, a reply of 512 and an overhead of 200, a chunk may use 4096 - 512 -
    // 200 - 32 = 3352 tokens. When the reserves use up the whole window the budget is 1, not zero
    // or negative.
    return {std::move(countTokens),
            std::max<qsizetype>(contextTokens - replyTokens - overhead - templateMarkers, 1)};
}

qsizetype TranscriptBriefer::estimatedTokenCount(const QString& text) {
    qsizetype cjk = 0, other = 0;
    for (char32_t cp : text.toUcs4()) {
        if (isCjk(cp))
            ++cjk;
        else
            ++other;
    }
    // Other code points count three to a token, rounded up: 4 CJK and 7 others give 4 + 9 / 3 = 7.
    // Empty text costs 0.
    return cjk + (other + 2) / 3;
}

qsizetype TranscriptBriefer::joinedLength(const QStringList& parts) {
    if (parts.isEmpty())
        return 0;
    qsizetype sum = 0;
    for (const QString& p : parts)
        sum += kr::text::graphemeCount(p);
    // Two characters per gap match the blank line put between parts: lengths 10, 20 and 30 give
    // 64. The section headings that combinePrompt adds are not included.
    return sum + 2 * (parts.size() - 1);
}

QString TranscriptBriefer::combinePrompt(BriefingSection section, const QStringList& parts,
                                         const TranslationLanguage& language) {
    QStringList numbered;
    numbered.reserve(parts.size());
    // Parts are numbered from 1 in the order given, each under its own heading, so the model can
    // tell where one ends.
    for (qsizetype i = 0; i < parts.size(); ++i)
        numbered << QStringLiteral("Section ") + QString::number(i + 1) + QStringLiteral(":\n") +
                        parts[i];
    return section.combineInstruction() + u' ' + languageDirective(language) + blankLine +
           numbered.join(blankLine);
}

TextStream TranscriptBriefer::combineStream(const QStringList& parts,
                                            BriefingSection section) const {
    return engine_->generate(section.systemPrompt(), combinePrompt(section, parts, language_));
}

QCoro::Task<QString> TranscriptBriefer::combine(const QStringList& parts,
                                                BriefingSection section) const {
    return combineCollected(engine_, section.systemPrompt(),
                            combinePrompt(section, parts, language_));
}

// Groups neighbouring parts up to maxChars and merges each group into one. With a limit of 100,
// lengths 60, 30 and 50 form the groups 60 + 30 and 50, and the second is passed on unchanged. If
// no two neighbours fit together, the result is as long as the input, so a caller that repeats
// this must not count on it shrinking.
QCoro::Task<QStringList> TranscriptBriefer::reduceOnce(const QStringList& parts,
                                                       BriefingSection section,
                                                       qsizetype maxChars) const {
    std::vector<QStringList> groups;
    QStringList group;
    qsizetype sum = 0;
    for (const QString& part : parts) {
        const qsizetype n = kr::text::graphemeCount(part);
        // The test for an empty group lets a part longer than the limit form a group by itself,
        // and avoids storing an empty group before it.
        if (!group.isEmpty() && sum + n > maxChars) {
            groups.push_back(group);
            group.clear();
            sum = 0;
        }
        group << part;
        sum += n;
    }
    if (!group.isEmpty())
        groups.push_back(group);
    return reduceGroups(engine_, language_, section, std::move(groups));
}

// Builds the form used only for comparing lines: "- Buy milk" and "* buy milk" both become "buy
// milk". One marker at most is removed, and it needs its following space, so a line holding just a
// dash keeps it.
QString TranscriptBriefer::normalizedLine(const QString& line) {
    QString s = trimmedSpacesAndTabs(line);
    for (QStringView marker : {u"- ", u"* ", u"\u2022 ", u"+ "}) {
        if (s.startsWith(marker)) {
            s = trimmedSpacesAndTabs(s.mid(marker.size()));
            break;
        }
    }
    // Canonically equivalent lines compare equal.
    return kr::text::nfc(kr::text::lowercased(s));
}

// Cleans a reply in three passes: repeated lines are dropped in favour of the first, an incomplete
// last line is removed, and runs of blank lines shrink to one. The blank-line pass comes last
// because the earlier ones can bring blank lines together.
QString TranscriptBriefer::collapsingRepeatedLines(const QString& text) {
    const QStringList lines = text.split(u'\n');
    QStringList kept;
    QStringList keptForms;
    QSet<QString> seen;
    for (const QString& line : lines) {
        const QString form = normalizedLine(line);
        // Blank lines have an empty form and are never treated as repeats, so paragraph breaks
        // survive this pass.
        if (!form.isEmpty()) {
            if (seen.contains(form))
                continue;
            seen.insert(form);
        }
        kept << line;
        keptForms << form;
    }

    // A last line that an earlier line begins with was cut off mid-way.
    for (qsizetype last = kept.size() - 1; last >= 0; --last) {
        const QString& form = keptForms[last];
        // Trailing blank lines are skipped to reach the last line with text. Only that line is
        // tested; the loop ends after it either way.
        if (form.isEmpty())
            continue;
        const qsizetype formLength = kr::text::graphemeCount(form);
        for (qsizetype i = 0; i < last; ++i) {
            const QString& earlier = keptForms[i];
            // After "Send the report to Ana", a last line "Send the rep" is dropped. The second
            // check rejects a match that ends inside a character, such as an emoji that the
            // earlier line continues with a joiner.
            if (earlier != form && earlier.startsWith(form) &&
                kr::text::graphemePrefix(earlier, formLength) == form) {
                // From here the two lists no longer line up, which is harmless only because both
                // loops end at once and keptForms is not read again.
                kept.removeAt(last);
                break;
            }
        }
        break;
    }

    QStringList out;
    bool lastBlank = false;
    for (const QString& line : kept) {
        const bool blank = trimmedSpacesAndTabs(line).isEmpty();
        if (blank && !out.isEmpty() && lastBlank)
            continue;
        out << line;
        lastBlank = blank;
    }
    return kr::text::trimmed(out.join(u'\n'));
}

} // namespace kr
