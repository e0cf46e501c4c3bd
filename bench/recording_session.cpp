// The recording session's two paths with a budget:
//  - import_pipeline_realtime_x: a 10-minute 48 kHz stereo MP3 (made with the
//    ffmpeg command) through RecordingSession::importAudioFile: decoding,
//    conversion, the WAV recording, the streaming transcriber and the updates,
//    with a recognizer that answers at once. Audio seconds per wall second.
//  - snapshot_ms_3h: one snapshot of a 3-hour transcript (as a restored
//    recording on view, RecordingSession::currentSnapshot) written whole as the
//    pending session into a real object store, as the pending session's first
//    write is. Median of several snapshots, in milliseconds.

#include "BenchSupport.h"
#include "RecordingBench.h"

#include <KRAudioCapture/CaptureBackendFactory.h>
#include <KRCore/Futures.h>
#include <KRCore/ProcessingRate.h>
#include <KRPersistence/ModelContainer.h>
#include <KRPersistence/ObjectSessionStore.h>
#include <KRSession/RecordingSession.h>
#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

using kr::transcription::TranscriptSpan;

// A recognizer that hears one phrase per second of what it is given, at once.
class InstantRecognizer final : public kr::bench::InstantTranscriber {
protected:
    std::vector<TranscriptSpan> hear(const std::vector<float>& samples) override {
        std::vector<TranscriptSpan> spans;
        const double seconds = double(samples.size()) / kr::processingSampleRate;
        for (double t = 0; t + 1 <= seconds; t += 1)
            spans.emplace_back(QStringLiteral("Phrase %1 of the recording.").arg(++count_), t,
                               t + 1);
        return spans;
    }

private:
    std::atomic<int> count_{0};
};

void print(const char* name, double value, const char* unit) {
    std::printf("%s: %.1f %s\n", name, value, unit);
    std::fflush(stdout);
}

std::unique_ptr<kr::session::RecordingSession> makeModel(const QString& recordings,
                                                         std::shared_ptr<InstantRecognizer> rec) {
    return std::make_unique<kr::session::RecordingSession>(
        kr::CaptureBackendFactory::make(kr::AudioSource::system, false, false), rec,
        kr::session::RecordingSession::Configuration{.windowSeconds = 5,
                                                     .refineSeconds = 15,
                                                     .snapshotInterval = 15,
                                                     .recordingsDirectory = recordings,
                                                     .stallThreshold = 6},
        std::make_shared<kr::UserDefaults>());
}

// About 150 words a minute, in paragraphs of five sentences.
void threeHourTranscript(QString& text, std::vector<double>& starts) {
    const QString sentence = QStringLiteral(
        "We went through the figures of the last quarter and agreed on the next steps. ");
    const int sentences = 3 * 3600 * 150 / 60 / 14; // 14 words each
    const double each = 3 * 3600.0 / sentences;
    for (int i = 0; i < sentences; ++i) {
        if (i % 5 == 0) {
            if (i > 0)
                text += QStringLiteral("\n\n");
            starts.push_back(i * each);
        }
        text += sentence;
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString recordings = dir.filePath(QStringLiteral("Recordings"));

    // ---- import
    const QString mp3 = dir.filePath(QStringLiteral("ten-minutes.mp3"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("anoisesrc=color=pink:sample_rate=48000:amplitude=0.2:"
                                 "duration=600:seed=7"),
                  QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-b:a"),
                  QStringLiteral("128k"), mp3});
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "recording_session: ffmpeg could not make the input: %s\n",
                     ffmpeg.readAllStandardError().constData());
        return 1;
    }
    {
        auto recognizer = std::make_shared<InstantRecognizer>();
        auto model = makeModel(recordings, recognizer);
        std::optional<kr::session::SessionSnapshot> ended;
        QObject::connect(model.get(), &kr::session::RecordingSession::sessionEnded,
                         [&](const kr::session::SessionSnapshot& s) { ended = s; });
        const auto t0 = kr::bench::Clock::now();
        auto importing = model->importAudioFile(mp3);
        if (!kr::bench::runUntil([&] { return importing.isReady(); }, 600000) || !ended) {
            std::fprintf(stderr, "recording_session: the import did not end\n");
            return 1;
        }
        const double wall = kr::bench::secondsSince(t0);
        if (ended->duration < 599 || ended->transcript.isEmpty()) {
            std::fprintf(stderr, "recording_session: the import reported %.1f s\n",
                         ended->duration);
            return 1;
        }
        print("import_pipeline_realtime_x", ended->duration / wall, "x");
    }

    // ---- snapshot of a 3-hour transcript into the object store
    {
        QString text;
        std::vector<double> starts;
        threeHourTranscript(text, starts);
        auto model = makeModel(recordings, std::make_shared<InstantRecognizer>());
        model->restoreFinishedSession(text, starts,
                                      dir.filePath(QStringLiteral("Recordings/a.wav")),
                                      kr::Date::now(), 3 * 3600, QStringLiteral("en"));

        kr::SessionModelContainer container(dir.filePath(QStringLiteral("KestrelRoom.store")),
                                            false);
        kr::ObjectSessionStore store(container, recordings, QStringLiteral("local"));
        const QUuid id = kr::newUuid();
        const auto save = [&](const kr::session::SessionSnapshot& s) {
            const kr::Session session{
                id,
                s.startedAt,
                QStringLiteral("Session"),
                s.transcript,
                s.audioPath ? std::optional<QString>(QFileInfo(*s.audioPath).fileName())
                            : std::nullopt,
                s.duration,
                s.paragraphStarts,
                std::nullopt,
                true,
                {},
                std::nullopt,
                std::nullopt,
                std::nullopt,
                {},
                false,
                {},
                std::nullopt,
                s.detectedLanguage};
            store.save(session);
        };
        std::vector<double> ms;
        for (int i = 0; i < 15; ++i) {
            const auto t0 = kr::bench::Clock::now();
            save(model->currentSnapshot());
            ms.push_back(kr::bench::secondsSince(t0) * 1000);
        }
        const auto saved = store.session(id);
        if (!saved || saved->transcript.size() != text.size()) {
            std::fprintf(stderr, "recording_session: the snapshot was not stored\n");
            return 1;
        }
        print("snapshot_ms_3h", kr::bench::median(ms), "ms");
    }
    return 0;
}
