#include "livebar/StatusPillRule.h"

#include <gtest/gtest.h>

using namespace kr::ui;
using kr::CaptureState;

TEST(StatusPillRule, EachRecorderStateHasItsGlyphToneWordAndElapsedTime) {
    struct Case {
        const char* name;
        StatusPillInputs in;
        StatusGlyph glyph;
        StatusTone tone;
        std::optional<QString> word;
        bool showsElapsed;
    };
    auto inputs = [](CaptureState state, StatusGlyph glyph, auto change) {
        StatusPillInputs in;
        in.state = state;
        in.statusGlyph = glyph;
        in.statusText = QStringLiteral("status line");
        change(in);
        return in;
    };
    auto none = [](StatusPillInputs&) {};
    const Case cases[] = {
        {"idle", inputs(CaptureState::idle, StatusGlyph::dot, none), StatusGlyph::dot,
         StatusTone::quiet, std::nullopt, true},
        {"running healthy", inputs(CaptureState::running, StatusGlyph::pulsingDot, none),
         StatusGlyph::pulsingDot, StatusTone::active, std::nullopt, true},
        {"running degraded",
         inputs(CaptureState::running, StatusGlyph::dot,
                [](auto& in) {
                    in.isCaptureDegraded = true;
                    in.statusWord = QStringLiteral("Reconnecting audio…");
                }),
         StatusGlyph::dot, StatusTone::caution, QStringLiteral("Reconnecting audio…"), false},
        {"paused", inputs(CaptureState::paused, StatusGlyph::pauseBars, none),
         StatusGlyph::pauseBars, StatusTone::caution, std::nullopt, true},
        {"wrapping up",
         inputs(CaptureState::running, StatusGlyph::spinner,
                [](auto& in) { in.isWrappingUp = true; }),
         StatusGlyph::spinner, StatusTone::active, std::nullopt, true},
        {"importing",
         inputs(CaptureState::running, StatusGlyph::pulsingDot,
                [](auto& in) { in.isImporting = true; }),
         StatusGlyph::pulsingDot, StatusTone::active, std::nullopt, false},
        {"import paused",
         inputs(CaptureState::running, StatusGlyph::pauseBars,
                [](auto& in) { in.isImporting = true, in.isImportPaused = true; }),
         StatusGlyph::pauseBars, StatusTone::caution, std::nullopt, false},
        {"refine while idle",
         inputs(CaptureState::idle, StatusGlyph::dot, [](auto& in) { in.refinesInFlight = 1; }),
         StatusGlyph::spinner, StatusTone::refining, QStringLiteral("Refining…"), false},
        {"refine while recording is only a recording",
         inputs(CaptureState::running, StatusGlyph::pulsingDot,
                [](auto& in) { in.refinesInFlight = 1; }),
         StatusGlyph::pulsingDot, StatusTone::active, std::nullopt, true},
        {"speech model loading while idle", inputs(CaptureState::idle, StatusGlyph::spinner, none),
         StatusGlyph::spinner, StatusTone::quiet, std::nullopt, true},
        {"import being prepared",
         inputs(CaptureState::idle, StatusGlyph::spinner, [](auto& in) { in.isImporting = true; }),
         StatusGlyph::spinner, StatusTone::quiet, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto spec = StatusPillRule::decide(c.in);
        EXPECT_EQ(spec.glyph, c.glyph) << c.name;
        EXPECT_EQ(spec.tone, c.tone) << c.name;
        EXPECT_EQ(spec.word, c.word) << c.name;
        EXPECT_EQ(spec.showsElapsed, c.showsElapsed) << c.name;
    }
}

TEST(StatusPillRule, TheSpokenLabelIsTheStatusLineOrRefining) {
    StatusPillInputs in;
    in.statusText = QStringLiteral("Ready");
    EXPECT_EQ(StatusPillRule::decide(in).description, "Ready");
    in.refinesInFlight = 1;
    EXPECT_EQ(StatusPillRule::decide(in).description, "Refining…");
}
