// The plain rules of the recording session's view: status line, glyph and
// elapsed time, import progress and the capture gate.
#include "KRCore/Messages.h"
#include "capture/CaptureGate.h"
#include "capture/CaptureStatus.h"

#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;

namespace {

using S = CaptureState;
using H = CaptureHealth;
using G = StatusGlyph;

// One row of the status table: a combination of inputs and what each CaptureStatus query must
// answer for it. Rows are filled by position, so a field added or moved here has to be added or
// moved in all rows.
struct StatusCase {
    const char* name;
    CaptureStatusInputs in;
    const char* text;
    G glyph;
    // Follows the health alone: the rows with reconnecting or failed expect true, even where
    // wrapping up or an import decides the text.
    bool degraded;
    // True only for the reconnecting and disconnected rows. A degraded capture that is wrapping up
    // or importing stays degraded but has no word.
    bool hasWord;
    // False where a word is expected and in the import rows. A degraded capture that wraps up has
    // no word, so it shows its time again.
    bool showsElapsed;
    // Expected in the rows whose state is running, apart from the paused import, which keeps the
    // running state and differs only by its last flag.
    bool offersPause;
};

// Inputs: state, health, initializing, wrapping up, importing, import paused.
const StatusCase statusCases[] = {
    {"idle",
     {S::idle, H::healthy, false, false, false, false},
     "Idle",
     G::dot,
     false,
     false,
     true,
     false},
    {"idle while instant start loads the model",
     {S::idle, H::healthy, true, false, false, false},
     "Initializing…",
     G::spinner,
     false,
     false,
     true,
     false},
    {"live recording whose model still loads",
     {S::running, H::healthy, true, false, false, false},
     "Recording…",
     G::pulsingDot,
     false,
     false,
     true,
     true},
    {"recording",
     {S::running, H::healthy, false, false, false, false},
     "Recording…",
     G::pulsingDot,
     false,
     false,
     true,
     true},
    {"reconnecting",
     {S::running, H::reconnecting, false, false, false, false},
     "Reconnecting audio…",
     G::dot,
     true,
     true,
     false,
     true},
    {"disconnected",
     {S::running, H::failed, false, false, false, false},
     "Audio disconnected",
     G::dot,
     true,
     true,
     false,
     true},
    {"paused",
     {S::paused, H::healthy, false, false, false, false},
     "Paused",
     G::pauseBars,
     false,
     false,
     true,
     false},
    {"wrapping up",
     {S::running, H::healthy, false, true, false, false},
     "Wrapping up…",
     G::spinner,
     false,
     false,
     true,
     true},
    {"wrapping up a degraded capture",
     {S::running, H::failed, false, true, false, false},
     "Wrapping up…",
     G::spinner,
     true,
     false,
     true,
     true},
    {"import loading its model",
     {S::idle, H::healthy, true, false, true, false},
     "Initializing…",
     G::spinner,
     false,
     false,
     false,
     false},
    {"importing",
     {S::running, H::healthy, false, false, true, false},
     "Importing…",
     G::pulsingDot,
     false,
     false,
     false,
     true},
    {"importing with a degraded capture",
     {S::running, H::failed, false, false, true, false},
     "Importing…",
     G::dot,
     true,
     false,
     false,
     true},
    {"import being stopped",
     {S::running, H::healthy, false, true, true, false},
     "Importing…",
     G::spinner,
     false,
     false,
     false,
     true},
    {"import paused",
     {S::running, H::healthy, false, false, true, true},
     "Paused",
     G::pauseBars,
     false,
     false,
     false,
     false},
};

TEST(CaptureStatus, StatusLineGlyphWordAndPauseFollowTheFlagsInOrder) {
    // The rows overlap flags on purpose, to pin which one wins. Initializing shows only while
    // idle, and wrapping up hides "Audio disconnected". Text and glyph rank the flags differently:
    // an import being stopped still reads "Importing…" but already has the spinner.
    for (const StatusCase& c : statusCases) {
        SCOPED_TRACE(c.name);
        // The texts hold an ellipsis outside ASCII, so they must be decoded as UTF-8 to match.
        EXPECT_EQ(CaptureStatus::statusKey(c.in), QString::fromUtf8(c.text));
        EXPECT_EQ(CaptureStatus::statusGlyph(c.in), c.glyph);
        EXPECT_EQ(CaptureStatus::isCaptureDegraded(c.in), c.degraded);
        EXPECT_EQ(CaptureStatus::statusWord(c.in).has_value(), c.hasWord);
        // The word has no column of its own, because where it exists it must equal the full status
        // text.
        if (c.hasWord) {
            EXPECT_EQ(*CaptureStatus::statusWord(c.in), CaptureStatus::statusText(c.in));
        }
        EXPECT_EQ(CaptureStatus::showsElapsed(c.in), c.showsElapsed);
        EXPECT_EQ(CaptureStatus::offersPause(c.in), c.offersPause);
    }
}

TEST(CaptureStatus, ElapsedTextTruncatesToWholeSecondsAndAddsHoursFromOneHour) {
    // Fractions are cut, not rounded: 3599.9 stays "59:59" instead of becoming an hour. Hours
    // carry no leading zero and may grow past two digits; 36061 is ten hours, one minute and one
    // second. Negative and NaN input must give "00:00", since converting NaN to an integer is
    // undefined in C++.
    const std::pair<double, const char*> cases[] = {
        {0, "00:00"},          {59.9, "00:59"},   {60, "01:00"},
        {3599.9, "59:59"},     {3600, "1:00:00"}, {36061, "10:01:01"},
        {360000, "100:00:00"}, {-3, "00:00"},     {std::nan(""), "00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(CaptureStatus::elapsedText(seconds), QString::fromLatin1(text)) << seconds;
}

TEST(CaptureStatus, ImportProgressIsTheCommittedShareOfAKnownLength) {
    using P = ImportProgress;
    struct Case {
        const char* name;
        bool importing;
        std::optional<double> length;
        double committed;
        std::optional<P> expected;
    };
    // Without an import or a usable length there is no progress at all, and a length of 0 counts
    // as unusable, which avoids dividing by it. Otherwise 60 of 120 gives 0.5, -1 is raised to 0,
    // and 120 or 130 of 120 both become finishing instead of a share of 1 or more.
    const Case cases[] = {
        {"no import", false, 120, 60, std::nullopt},
        {"unknown length", true, std::nullopt, 60, std::nullopt},
        {"zero length", true, 0, 0, std::nullopt},
        {"nothing committed", true, 120, 0, P::transcribing(0)},
        {"half", true, 120, 60, P::transcribing(0.5)},
        {"all", true, 120, 120, P::finishing()},
        {"past the end", true, 120, 130, P::finishing()},
        {"negative", true, 120, -1, P::transcribing(0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptureStatus::importProgress(c.importing, c.length, c.committed), c.expected)
            << c.name;
    // A finishing value that carries the fraction 0.7 still equals the plain one, while two
    // transcribing values differ as soon as their fractions do.
    EXPECT_EQ(P::finishing(), (P{P::Kind::finishing, 0.7}));
    EXPECT_NE(P::transcribing(0.2), P::transcribing(0.3));
}

// Has no base class: the three-argument evaluate accepts it for its didAcknowledge method, so
// renaming that method breaks the call.
struct FakeConsent {
    bool acknowledged;
    bool didAcknowledge() const { return acknowledged; }
};

struct FakePermissions {
    bool microphone;
    bool screenAudio;
    mutable int asked = 0;
    // Any source other than the microphone is answered from screenAudio.
    bool isGranted(AudioSource s) const {
        ++asked;
        return s == AudioSource::microphone ? microphone : screenAudio;
    }
};

TEST(CaptureGate, ConsentComesFirstThenThePermissionOfTheSelectedSource) {
    using C = CaptureGate::Case;
    // The arguments are consent, then permission. Without consent the answer is needsConsent even
    // when permission is granted, so a user is never sent to the permission step first.
    EXPECT_EQ(CaptureGate::evaluate(false, false), C::needsConsent);
    EXPECT_EQ(CaptureGate::evaluate(false, true), C::needsConsent);
    EXPECT_EQ(CaptureGate::evaluate(true, false), C::needsPermission);
    EXPECT_EQ(CaptureGate::evaluate(true, true), C::ready);

    // With only the microphone granted, the same consent gives ready for one source and
    // needsPermission for the other, which shows that the gate asks about the source it was
    // passed.
    const FakePermissions micOnly{true, false};
    EXPECT_EQ(CaptureGate::evaluate(FakeConsent{true}, micOnly, AudioSource::microphone), C::ready);
    EXPECT_EQ(CaptureGate::evaluate(FakeConsent{true}, micOnly, AudioSource::system),
              C::needsPermission);
    EXPECT_EQ(CaptureGate::evaluate(FakeConsent{false}, micOnly, AudioSource::microphone),
              C::needsConsent);

    EXPECT_TRUE(CaptureGate(C::ready).isReady());
    EXPECT_FALSE(CaptureGate(C::needsConsent).isReady());
    EXPECT_FALSE(CaptureGate(C::needsPermission).isReady());
    EXPECT_EQ(CaptureGate::permissionIdentifier(AudioSource::microphone), "microphone");
    // The identifier for system audio is "screen-audio", not the name of the enumerator, so it
    // can't be derived from that name.
    EXPECT_EQ(CaptureGate::permissionIdentifier(AudioSource::system), "screen-audio");
}

} // namespace

namespace {

TEST(CaptureMessages, EveryTextOfTheRecordingSessionHasATranslationInEachLanguage) {
    // The keys are the English texts themselves and must match the lookup source character for
    // character, ellipses and arrows included. Neighbouring literals without a comma between them
    // join into one key.
    const char* const keys[] = {
        "Paused",
        "Importing…",
        "Wrapping up…",
        "Initializing…",
        "Idle",
        "Recording…",
        "Reconnecting audio…",
        "Audio disconnected",
        "Transcription unavailable — recording audio only.",
        "Couldn't start recording. Check that Kestrel Room is allowed to record in Settings ▸ "
        "Privacy, then try again.",
        "Transcription keeps failing, so part of this recording has no transcript. The audio is "
        "still being recorded.",
        "Transcription kept failing, so part of this recording has no transcript.",
        "The recording didn't stop cleanly, so its last moments may be missing.",
        "Couldn't pause the recording. Try again.",
        "Couldn't resume the recording. Try again.",
        "Choose a recording to transcribe.",
        "Transcribe",
        "Audio and video",
        "The recording can't be written to disk, so part of its audio is missing. Check that the "
        "disk has free space.",
    };
    for (const char* code : {"de", "es", "fr", "ja", "ko", "pt-BR", "zh-Hans", "zh-Hant"}) {
        const kr::MessageTable table{QString::fromLatin1(code)};
        // Stops the whole test at the first language that fails to load, because each lookup after
        // it would only repeat that failure.
        ASSERT_TRUE(table.isLoaded()) << code;
        for (const char* key : keys) {
            const QString source = QString::fromUtf8(key);
            const QString text = table.lookup(source);
            EXPECT_FALSE(text.isEmpty()) << code << ": " << key;
            // A text equal to its English source counts as untranslated, so a translation that
            // happens to be spelled the same would fail here too.
            EXPECT_NE(text, source) << code << ": " << key;
        }
    }
    // English is the source language, so its table hands the key back unchanged.
    EXPECT_EQ(kr::MessageTable(QStringLiteral("en")).lookup(QStringLiteral("Idle")), "Idle");
}

} // namespace
