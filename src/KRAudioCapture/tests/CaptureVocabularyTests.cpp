/*
 * Pins down the small value types that capture backends share, and what the factory returns. Raw
 * strings convert to sources and states only on an exact match, and chunks and events compare by
 * content. A backend's default event stream is drained through a coroutine to show that it ends
 * without an event. The factory test is built only when KR_HAVE_PULSE_BACKENDS is undefined,
 * because it expects the factory to return UnavailableCaptureBackend.
 */
#include "KRAudioCapture/CaptureBackend.h"
#include "KRAudioCapture/CaptureBackendFactory.h"
#include "KRAudioCapture/UnavailableCaptureBackend.h"
#include "KRTestSupport.h"

#include <QCoroTask>
#include <cmath>
#include <gtest/gtest.h>

using namespace kr;

TEST(CaptureVocabulary, SourcesAndStatesAcceptOnlyTheirExactRawValues) {
    EXPECT_EQ(audioSourceFromRawValue(u"microphone"), AudioSource::microphone);
    EXPECT_EQ(audioSourceFromRawValue(u"system"), AudioSource::system);
    // These near misses rule out case folding, prefix matching and trimming.
    for (const char16_t* bad : {u"System", u"", u"mic", u" system"})
        EXPECT_FALSE(audioSourceFromRawValue(bad).has_value())
            << QString::fromUtf16(bad).toStdString();
    ASSERT_EQ(allAudioSources.size(), 2u);
    // The order is part of the check: system comes before microphone.
    EXPECT_EQ(allAudioSources[0], AudioSource::system);
    EXPECT_EQ(allAudioSources[1], AudioSource::microphone);
    for (CaptureState s : {CaptureState::idle, CaptureState::running, CaptureState::paused})
        EXPECT_EQ(captureStateFromRawValue(rawValue(s)), s);
    EXPECT_FALSE(captureStateFromRawValue(u"Idle").has_value());
}

TEST(CaptureVocabulary, ChunksCompareByValueAsFloats) {
    const AudioChunk a(std::vector<float>{0.f, 0.5f, -1.f});
    EXPECT_EQ(a, AudioChunk(std::vector<float>{0.f, 0.5f, -1.f}));
    // Equality is that of floats, not of bytes: -0 equals 0 although the bits differ, and NaN
    // below differs even from itself.
    EXPECT_EQ(AudioChunk(std::vector<float>{-0.f}), AudioChunk(std::vector<float>{0.f}));
    EXPECT_NE(a, AudioChunk(std::vector<float>{0.f, 0.5f, -1.f, 0.f}));
    EXPECT_NE(a, AudioChunk(std::vector<float>{0.f, 0.25f, -1.f}));
    EXPECT_NE(AudioChunk(std::vector<float>{NAN}), AudioChunk(std::vector<float>{NAN}));
    EXPECT_EQ(AudioChunk(), AudioChunk(std::vector<float>{}));
    EXPECT_EQ(AudioChunk(std::vector<float>(16000)).frameCount(), 16000);
    EXPECT_EQ(CaptureBackendEvent::stopped(std::string("gone")),
              CaptureBackendEvent::stopped(std::string("gone")));
    EXPECT_NE(CaptureBackendEvent::stopped(), CaptureBackendEvent::stopped(std::string("x")));
}

TEST(CaptureVocabulary, DefaultEventStreamHasEndedAlready) {
    UnavailableCaptureBackend backend(UnavailableCaptureBackend::Kind::processTap);
    auto events = backend.events();
    EXPECT_TRUE(events.isEnded());
    // The stream is taken by value so that it lives in the coroutine frame across each co_await;
    // the loop ends when next() yields nothing.
    auto drain = [](CaptureBackendEventStream s) -> QCoro::Task<int> {
        int n = 0;
        while (co_await s.next())
            ++n;
        co_return n;
    };
    EXPECT_EQ(kr::test::run(drain(events)), 0);
}

#ifndef KR_HAVE_PULSE_BACKENDS
TEST(CaptureBackendFactory, PicksTheBackendForTheSource) {
    using Kind = UnavailableCaptureBackend::Kind;
    struct Case {
        AudioSource source;
        bool preferTap;
        bool isolation;
        Kind kind;
        bool keptIsolation;
    };
    // The tap preference matters only for system audio, and only the microphone keeps the
    // isolation flag: the third row asks for it and gets false.
    const Case cases[] = {
        {AudioSource::microphone, true, true, Kind::microphone, true},
        {AudioSource::microphone, false, false, Kind::microphone, false},
        {AudioSource::system, false, true, Kind::screenCapture, false},
        {AudioSource::system, true, false, Kind::processTap, false},
    };
    for (const auto& c : cases) {
        auto backend = CaptureBackendFactory::make(c.source, c.preferTap, c.isolation);
        // The cast gives null for any other backend type, so the ASSERT must come before b is
        // used.
        auto* b = dynamic_cast<UnavailableCaptureBackend*>(backend.get());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->kind(), c.kind);
        EXPECT_EQ(b->voiceIsolation(), c.keptIsolation);
    }
    auto start = CaptureBackendFactory::makeDefault(false)->start();
    try {
        // waitForFinished rethrows the exception stored in the future, so the next line is reached
        // only if the start succeeded.
        start.waitForFinished();
        ADD_FAILURE() << "an unavailable backend must not start";
    } catch (const CaptureBackendError& e) {
        EXPECT_EQ(e.code(), CaptureBackendError::Code::unsupportedOSVersion);
        EXPECT_FALSE(e.status().has_value());
    }
}
#endif
