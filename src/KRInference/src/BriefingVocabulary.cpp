/*
 * Supplies the fixed English wording used to ask a model for a briefing, and decides which parts a
 * briefing has for each kind of recording. RecordingType::parse() turns a free-text reply into a
 * type, and sections() turns that type into an ordered list of sections. Each section then gives a
 * system prompt, an instruction for a transcript, and a second instruction that merges results
 * drawn from consecutive parts of it. Both types also convert to and from raw strings, and their
 * hashes are built on those strings. Nothing here is modified after start-up: each result follows
 * from case_ or the argument.
 */
#include "KRCore/TextServices.h"
#include "KRInference/BriefingSection.h"
#include "KRInference/RecordingType.h"

#include <QHash>

namespace kr {

namespace {
// Shared by instruction() and combineInstruction(), so a first pass and a merge ask for the same
// reply when a list is empty. The word must stay in step with emptySentinel(), which returns it
// without the full stop.
const QString noneRule = QStringLiteral("If there are none, reply exactly: None.");

// The section-specific sentences of the drafting instruction; every list
// section's text ends with one space so the none-rule reads as its own sentence.
QString instructionBody(BriefingSection::Case c) {
    using enum BriefingSection::Case;
    // There is no default branch, so a compiler that checks enum switches can point out a case
    // that has no text. A value that matches nothing falls through to the empty string at the end.
    switch (c) {
    // This text speaks of the transcript "below", while the list sections say "above". The prompt
    // therefore has to place the transcript after this instruction but before the others, or the
    // wording points the wrong way.
    case summary:
        return QStringLiteral(
            "Summarize the transcript below in a single paragraph of 4 to 8 sentences and at most "
            "200 words, for someone who did not hear it. Begin with what it is about, go through "
            "the main points in the order they came, and end with where it ended up: what was "
            "concluded, decided or left open. Be concrete: where the transcript gives them, state "
            "the decisions, who is to do what and by when, and the figures that matter, rather "
            "than saying that they were agreed. Keep each figure with the thing it belongs to, and "
            "do not present a proposal or someone's opinion as a decision. Write plain sentences — "
            "no bullet points, no headings, no preamble, no closing remarks.");
    case actionItems:
        return QStringLiteral("List the concrete action items from the transcript above as bullet "
                              "points, each starting with a verb. List only tasks the transcript "
                              "actually mentions. Output only the bullet list. ");
    case decisions:
        return QStringLiteral("List the decisions reached in the transcript above as bullet "
                              "points, each stating what was decided. List only decisions the "
                              "transcript actually states. Output only the bullet list. ");
    case risks:
        return QStringLiteral("List the risks, concerns, or blockers raised in the transcript "
                              "above as bullet points. List only ones the transcript actually "
                              "mentions. Output only the bullet list. ");
    case keyConcepts:
        return QStringLiteral(
            "List the key concepts or topics explained in the transcript above as bullet points, "
            "each with a short explanation of what the transcript says about it. List only "
            "concepts the transcript actually covers. Output only the bullet list. ");
    case examples:
        return QStringLiteral("List the concrete examples, analogies, or demonstrations in the "
                              "transcript above as bullet points. List only ones the transcript "
                              "actually contains. Output only the bullet list. ");
    case openQuestions:
        return QStringLiteral("List the unresolved or open questions raised in the transcript "
                              "above as bullet points. List only questions the transcript actually "
                              "leaves open. Output only the bullet list. ");
    case keyPoints:
        return QStringLiteral(
            "List the key points made in the transcript above as bullet points. List only points "
            "the transcript actually makes. Output only the bullet list. ");
    case notableQuotes:
        return QStringLiteral("List the most notable direct quotes from the transcript above as "
                              "bullet points, each in quotation marks. Quote only words the "
                              "transcript actually contains. Output only the bullet list. ");
    }
    return {};
}
} // namespace

// Compares the text with rawValue() of each case, so the two directions cannot drift apart. The
// match is exact and case-sensitive: "actionItems" is found, while "Action Items", which is the
// title, gives nullopt.
std::optional<BriefingSection> BriefingSection::fromRawValue(const QString& raw) {
    for (Case c : allCases()) {
        if (BriefingSection(c).rawValue() == raw)
            return BriefingSection(c);
    }
    return std::nullopt;
}

// The bare word, without the full stop that the none-rule asks for. Code that compares a reply
// with it has to allow for "None." as well.
QString BriefingSection::emptySentinel() {
    return QStringLiteral("None");
}

// These strings are the identity of a section: fromRawValue() reads them back and qHash() hashes
// them. Renaming one makes text that holds the old name come back as nullopt.
QString BriefingSection::rawValue() const {
    switch (case_) {
    case summary:
        return QStringLiteral("summary");
    case actionItems:
        return QStringLiteral("actionItems");
    case decisions:
        return QStringLiteral("decisions");
    case risks:
        return QStringLiteral("risks");
    case keyConcepts:
        return QStringLiteral("keyConcepts");
    case examples:
        return QStringLiteral("examples");
    case openQuestions:
        return QStringLiteral("openQuestions");
    case keyPoints:
        return QStringLiteral("keyPoints");
    case notableQuotes:
        return QStringLiteral("notableQuotes");
    }
    return {};
}

// English title, used in two ways: ContentWords::heading() falls back on it, and
// combineInstruction() puts it in lower case into a prompt. Changing a title therefore changes
// what the model is asked, not just what is displayed.
QString BriefingSection::title() const {
    switch (case_) {
    case summary:
        return QStringLiteral("Summary");
    case actionItems:
        return QStringLiteral("Action Items");
    case decisions:
        return QStringLiteral("Decisions");
    case risks:
        return QStringLiteral("Risks");
    case keyConcepts:
        return QStringLiteral("Key Concepts");
    case examples:
        return QStringLiteral("Examples");
    case openQuestions:
        return QStringLiteral("Open Questions");
    case keyPoints:
        return QStringLiteral("Key Points");
    case notableQuotes:
        return QStringLiteral("Notable Quotes");
    }
    return {};
}

// Sets the role for the same section that instruction() spells out in detail. The limit to what
// the transcript really contains appears in both texts for the list sections, so an edit to one
// should be carried over to the other.
QString BriefingSection::systemPrompt() const {
    switch (case_) {
    case summary:
        return QStringLiteral("You are an assistant that writes concise, faithful summaries. "
                              "Summarize only what the transcript actually says.");
    case actionItems:
        return QStringLiteral("You extract concrete action items from a transcript. List only "
                              "tasks the transcript actually mentions.");
    case decisions:
        return QStringLiteral("You extract the decisions reached in a transcript. List only "
                              "decisions the transcript actually states.");
    case risks:
        return QStringLiteral("You extract risks, concerns, and blockers raised in a transcript. "
                              "List only ones the transcript actually mentions.");
    case keyConcepts:
        return QStringLiteral("You extract the key concepts or topics explained in a transcript. "
                              "List only concepts the transcript actually covers.");
    case examples:
        return QStringLiteral("You extract concrete examples, analogies, or demonstrations given "
                              "in a transcript. List only ones the transcript actually contains.");
    case openQuestions:
        return QStringLiteral("You extract unresolved or open questions raised in a transcript. "
                              "List only questions the transcript actually leaves open.");
    case keyPoints:
        return QStringLiteral("You extract the key points made in a transcript. List only points "
                              "the transcript actually makes.");
    case notableQuotes:
        return QStringLiteral("You extract notable direct quotes from a transcript. Quote only "
                              "words the transcript actually contains.");
    }
    return {};
}

QString BriefingSection::instruction() const {
    if (case_ == summary)
        return instructionBody(summary);
    // The body ends in a space, so the rule joins on as a new sentence: "... Output only the
    // bullet list. If there are none, ...". The summary skips this because it is prose and has no
    // empty-list answer.
    return instructionBody(case_) + noneRule;
}

// Wording for the second pass, when the input is the output from several parts and no longer the
// transcript itself. The summary repeats the limits from instructionBody(), 4 to 8 sentences and
// 200 words, so a merged summary is held to the same size as a direct one.
QString BriefingSection::combineInstruction() const {
    if (case_ == summary)
        return QStringLiteral(
            "Below are summaries of consecutive parts of one transcript, in order. Merge them into "
            "a single paragraph of 4 to 8 sentences and at most 200 words that tells the whole for "
            "someone who did not hear it: what it is about, the main points in the order they "
            "came, and where it ended up. Be concrete: keep the decisions, who is to do what and "
            "by when, and the figures that matter, rather than saying that they were agreed. Keep "
            "each figure with the thing it belongs to, and do not present a proposal or someone's "
            "opinion as a decision. Remove repetition. Write plain sentences — no bullet points, "
            "no headings, no preamble, no closing remarks.");
    // Built from the title, so one template serves each list section: actionItems gives "Below are
    // action items extracted from consecutive parts of one transcript." Titles need to be plural
    // phrases for this sentence to read properly.
    return QStringLiteral("Below are ") + kr::text::lowercased(title()) +
           QStringLiteral(" extracted from consecutive parts of one transcript. Merge them into "
                          "a single deduplicated bulleted list. Output only the bullet list. ") +
           noneRule;
}

// Hashing the raw value gives equal sections equal hashes for the same seed. The leading ::
// selects Qt's global overload for QString.
size_t qHash(BriefingSection s, size_t seed) {
    return ::qHash(s.rawValue(), seed);
}

std::optional<RecordingType> RecordingType::fromRawValue(const QString& raw) {
    for (Case c : allCases()) {
        if (RecordingType(c).rawValue() == raw)
            return RecordingType(c);
    }
    return std::nullopt;
}

// Looks for a raw value anywhere in the lower-cased text, so a wordy answer still works: "It is a
// Lecture." yields lecture. If the text names several types, the one that comes first in
// allCases() wins, not the one that comes first in the text.
RecordingType RecordingType::parse(const QString& text) {
    const QString reply = kr::text::trimmed(kr::text::lowercased(text));
    for (Case c : allCases()) {
        if (reply.contains(RecordingType(c).rawValue()))
            return RecordingType(c);
    }
    // Reached for empty text or text that names no type, so parse() has no failure result, unlike
    // fromRawValue().
    return other;
}

QString RecordingType::rawValue() const {
    switch (case_) {
    case meeting:
        return QStringLiteral("meeting");
    case lecture:
        return QStringLiteral("lecture");
    case interview:
        return QStringLiteral("interview");
    case other:
        return QStringLiteral("other");
    }
    // A new case needs its own string above. With an empty one, contains() in parse() would be
    // true for any text, and the case would swallow every reply that reached it.
    return {};
}

// The order of each list is part of the result, and each one starts with the summary. The
// enumerators convert implicitly to BriefingSection while the vector is built.
std::vector<BriefingSection> RecordingType::sections() const {
    using S = BriefingSection;
    switch (case_) {
    case meeting:
        return {S::summary, S::actionItems, S::decisions, S::risks};
    case lecture:
        return {S::summary, S::keyConcepts, S::examples, S::openQuestions};
    case interview:
        return {S::summary, S::keyPoints, S::notableQuotes};
    case other:
        return {S::summary, S::keyPoints};
    }
    return {S::summary};
}

size_t qHash(RecordingType t, size_t seed) {
    return ::qHash(t.rawValue(), seed);
}

} // namespace kr
