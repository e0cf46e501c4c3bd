#pragma once

// What the benchmarks that record through the application's core share: audio
// whose seconds a recognizer can tell apart, a recognizer that answers at once,
// a store wrapper that sees every call, and the core's options over a folder
// of the benchmark's own.

#include <KRCore/Futures.h>
#include <KRCore/ProcessingRate.h>
#include <KRCore/UserDefaults.h>
#include <KRPersistence/ModelContainer.h>
#include <KRPersistence/ObjectSessionStore.h>
#include <KRSession/PendingSession.h>
#include <KRTranscription/Transcriber.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <app/AppCore.h>
#include <capture/CaptureViewModel.h>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

namespace kr::bench {

// Second k of every minute is a tone of 300 + 100·k Hz for 0.9 s, then
// silence, so that a recognizer can tell which second it hears wherever a
// window starts, and hears the same words in it each time, as a real one does.
constexpr double toneBaseHz = 300;
constexpr double toneStepHz = 100;
constexpr int tonesPerMinute = 60;

inline std::vector<float> minuteOfTones() {
    constexpr int rate = processingSampleRate;
    std::vector<float> out(size_t(tonesPerMinute) * rate, 0.0f);
    for (int k = 0; k < tonesPerMinute; ++k)
        for (int f = 0; f < rate * 9 / 10; ++f)
            out[size_t(k) * rate + size_t(f)] =
                0.3f *
                float(std::sin(2 * std::numbers::pi * (toneBaseHz + toneStepHz * k) * f / rate));
    return out;
}

// One second's tone heard in a block of samples.
struct ToneRun {
    int second = 0;
    double start = 0, end = 0; // seconds from the block's start
};

// The tones of `samples`, from blocks of 20 ms: the frequency from the sign
// changes, blocks of one second's tone joined; runs under 0.1 s are the edges
// of a tone and are left out.
inline std::vector<ToneRun> toneRuns(const std::vector<float>& samples) {
    constexpr int rate = processingSampleRate;
    constexpr size_t block = rate / 50;
    std::vector<ToneRun> runs;
    int current = -1;
    size_t runStart = 0;
    const auto close = [&](size_t end) {
        if (current >= 0 && end - runStart >= rate / 10)
            runs.push_back({current, double(runStart) / rate, double(end) / rate});
        current = -1;
    };
    for (size_t at = 0; at + block <= samples.size(); at += block) {
        double energy = 0;
        int changes = 0;
        for (size_t i = at; i < at + block; ++i) {
            energy += double(samples[i]) * samples[i];
            if (i > at && (samples[i] > 0) != (samples[i - 1] > 0))
                ++changes;
        }
        int k = -1;
        if (std::sqrt(energy / block) > 0.05) {
            const double hz = changes * double(rate) / (2.0 * block);
            k = std::clamp(int(std::lround((hz - toneBaseHz) / toneStepHz)), 0, tonesPerMinute - 1);
        }
        if (k != current) {
            close(at);
            current = k;
            runStart = at;
        }
    }
    close(samples.size() / block * block);
    return runs;
}

// A recognizer that is ready at once, hears English and answers a block with
// what `hear` makes of it; files it does not read.
class InstantTranscriber : public transcription::Transcriber {
public:
    QFuture<void> prepare() override { return readyFuture(); }
    QFuture<void> release() override { return readyFuture(); }
    QFuture<std::vector<transcription::TranscriptSpan>> transcribe(std::vector<float> samples,
                                                                   std::stop_token) override {
        return readyFuture(hear(samples));
    }
    QFuture<std::vector<transcription::TranscriptSpan>> transcribe(const QUrl&,
                                                                   std::stop_token) override {
        return readyFuture(std::vector<transcription::TranscriptSpan>{});
    }
    QFuture<std::optional<QString>> detectedLanguage() override {
        return readyFuture(std::optional<QString>(QStringLiteral("en")));
    }

protected:
    virtual std::vector<transcription::TranscriptSpan> hear(const std::vector<float>& samples) = 0;
};

// Passes every call on to a real store, one at a time, through `around`, which
// is told whether the call writes and the length of the transcript it writes.
class StoreWrapper : public SessionStoring {
public:
    explicit StoreWrapper(std::unique_ptr<SessionStoring> store) : store_(std::move(store)) {}

    std::vector<Session> load() override {
        std::vector<Session> out;
        pass(false, 0, [&] { out = store_->load(); });
        return out;
    }
    void save(const Session& session) override {
        pass(true, session.transcript.size(), [&] { store_->save(session); });
    }
    void saveChanges(const Session& next, const SessionChanges& changes) override {
        pass(true, next.transcript.size(), [&] { store_->saveChanges(next, changes); });
    }
    void deleteSession(const QUuid& id) override {
        pass(true, 0, [&] { store_->deleteSession(id); });
    }
    std::vector<SessionSummary> summaries() override {
        std::vector<SessionSummary> out;
        pass(false, 0, [&] { out = store_->summaries(); });
        return out;
    }
    std::optional<Session> session(const QUuid& id) override {
        std::optional<Session> out;
        pass(false, 0, [&] { out = store_->session(id); });
        return out;
    }
    void deleteSessions(const QSet<QUuid>& ids) override {
        pass(true, 0, [&] { store_->deleteSessions(ids); });
    }
    void setDeletedAt(std::optional<Date> date, const QSet<QUuid>& ids) override {
        pass(true, 0, [&] { store_->setDeletedAt(date, ids); });
    }

protected:
    // Runs `call` (the real store's), under the wrapper's lock.
    virtual void around(bool writes, qsizetype characters, const std::function<void()>& call) = 0;

private:
    void pass(bool writes, qsizetype characters, const std::function<void()>& call) {
        std::lock_guard lock(mutex_);
        around(writes, characters, call);
        if (writes)
            setLastWriteError(store_->lastWriteError());
    }

    std::mutex mutex_;
    std::unique_ptr<SessionStoring> store_;
};

// The core over `dir`: its own settings, no models, no translation, no
// permission rows or update check, and an object store in the folder wrapped
// by `wrap`.
inline ui::AppCore::Options
coreOptions(const QTemporaryDir& dir, std::shared_ptr<UserDefaults> defaults,
            std::function<std::unique_ptr<SessionStoring>(std::unique_ptr<SessionStoring>)> wrap) {
    const QString recordings = dir.filePath(QStringLiteral("Recordings"));
    QDir().mkpath(recordings);
    QDir().mkpath(dir.filePath(QStringLiteral("Models")));
    ui::AppCore::Options options;
    options.defaults = std::move(defaults);
    options.modelsFolder = dir.filePath(QStringLiteral("Models"));
    options.makeTranslationService = [] {
        return std::shared_ptr<translation::TranslationService>();
    };
    options.permissionRows = [] { return ui::PermissionsViewModel::Items{}; };
    options.updateConfiguration = ui::UpdateCheckClient::Configuration::unconfigured();
    options.openStore = [path = dir.path(), recordings, wrap = std::move(wrap)] {
        const QDir folder(path);
        SessionModelContainer container(folder.filePath(QStringLiteral("KestrelRoom.store")),
                                        false);
        auto store = wrap(
            std::make_unique<ObjectSessionStore>(container, recordings, QStringLiteral("local"),
                                                 folder.filePath(QStringLiteral("Sessions"))));
        return ui::LibraryViewModel::StoreChoice{std::move(store), false, std::nullopt};
    };
    return options;
}

// Takes the capture model's reports to the core's pending session in the
// session's place, so that a benchmark can time the hand-over: the model no
// longer hands them on itself, a start and an end go on at once, and the
// returned function hands on a snapshot, for the benchmark's own handler of
// sessionAdvanced to call (and time).
inline auto takeOverPendingSession(ui::AppCore& core) {
    // The handlers outlive this call: they hold the core's session itself.
    session::PendingSession* taker = &core.pendingSession();
    ui::CaptureViewModel& capture = core.capture();
    capture.setPendingSession(nullptr);
    QObject::connect(&capture, &ui::CaptureViewModel::sessionStarting,
                     [taker] { taker->recordingStarted(); });
    QObject::connect(
        &capture, &ui::CaptureViewModel::sessionEnded,
        [taker](const session::SessionSnapshot& snapshot) { taker->recordingEnded(snapshot); });
    return
        [taker](const session::SessionSnapshot& snapshot) { taker->recordingAdvanced(snapshot); };
}

// Spins the event loop until `done` holds or `limitMs` passes.
inline bool runUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace kr::bench
