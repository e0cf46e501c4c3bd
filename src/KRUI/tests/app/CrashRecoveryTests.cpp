// A recording survives the death of its process: the core runs in a process of
// its own (kr-core-harness: the application's start-up, store, folders, lock
// and live capture of system audio, with a scripted recognizer), records
// speech played into the private sound server's null sink, and is killed with
// SIGKILL; the next start finds the pending session with the transcript of the
// last snapshot, repairs the recording's header and shows it as the finished
// recording, and sorts out the other recordings it finds. Also the clean stop
// on SIGTERM and the single-instance lock, with real processes.
#include "../capture/CaptureTestSupport.h"
#include "HarnessProcess.h"
#include "PulseTestSupport.h"
#include "SoundServerTests.h"

#include <KRAudioCapture/WAVFile.h>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtEndian>
#include <iostream>

using namespace kr;
using namespace kr::test;

namespace {

const QString kSink = QStringLiteral("kr_test_sink");
constexpr double kSnapshotInterval = 1;

bool isSnapshot(const QString& line) {
    return json(line).contains("snapshot");
}

QString speechText() {
    return QStringLiteral(
        "Good morning everyone and welcome to the planning meeting. First we look at the "
        "numbers for the northern region, which grew by twelve percent over the quarter. "
        "Then we talk about hiring for the support team, and finally about the move to the "
        "new office in the spring. Please keep your questions for the end of each part. "
        "The northern region did well because of the new partners in the harbour district. "
        "Support needs three more people before the summer, two of them on the evening "
        "shift. The move will take one weekend, and every desk gets a new screen.");
}

class CrashRecovery : public ::testing::Test {
protected:
    void SetUp() override {
        KR_REQUIRE_TEST_PULSE();
        makeSpeech(speechText(), home.filePath("speech.wav"));
    }
    QString recordings() const { return home.filePath("data/KestrelRoom/Recordings"); }
    QString recording(const QString& name) const { return QDir(recordings()).filePath(name); }

    // Records until at least `snapshots` snapshots and `seconds` of recording;
    // the last snapshot line, or none when that did not happen in time.
    std::optional<QJsonObject> recordUntil(Harness& h, int snapshots, double seconds,
                                           QElapsedTimer& recordingFor) {
        if (!h.waitForLine([](const QString& l) { return l == "recording"; }, 20000)) {
            ADD_FAILURE() << "the recording did not start: " << h.lines().join('\n').toStdString()
                          << h.errors().toStdString();
            return std::nullopt;
        }
        recordingFor.start();
        playback_ = std::make_unique<Playback>(home.filePath("speech.wav"), kSink);
        int seen = 0;
        std::optional<QJsonObject> last;
        while (seen < snapshots || recordingFor.elapsed() < seconds * 1000) {
            const auto line = h.waitForLine(isSnapshot, 40000);
            if (!line) {
                ADD_FAILURE() << "too few snapshots: " << seen;
                return std::nullopt;
            }
            ++seen;
            last = json(*line);
        }
        return last;
    }

    QTemporaryDir home;
    std::unique_ptr<Playback> playback_;
};

} // namespace

TEST_F(CrashRecovery, AKilledRecordingIsBackAtTheNextStartWithItsFileRepaired) {
    PulseTurn turn;
    DefaultDevice sink(DefaultDevice::sink, kSink);
    LivePacedSink paced;

    QElapsedTimer recordingFor;
    double played = 0;
    QJsonObject last;
    {
        Harness h(home, {"record", "--snapshot-interval", QString::number(kSnapshotInterval)});
        const auto snapshot = recordUntil(h, 2, 6, recordingFor);
        ASSERT_TRUE(snapshot);
        last = *snapshot;
        h.kill();
        played = double(recordingFor.elapsed()) / 1000;
        playback_.reset();
    }
    const QString transcript = last["transcript"].toString();
    const QString file = last["recording"].toString();
    ASSERT_FALSE(transcript.isEmpty()) << "the speech was heard";
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(QFileInfo(file).absolutePath(), QDir(recordings()).absolutePath());
    // The writer never finished the file, but its header is never more than
    // a second behind the audio.
    const qint64 written = QFileInfo(file).size() - 44;
    EXPECT_GT(declaredDataBytes(file), 0u);
    EXPECT_LE(qint64(declaredDataBytes(file)), written);
    EXPECT_LE(written - qint64(declaredDataBytes(file)), 32000 + 16000)
        << "at most a second behind, and what the last chunk added";

    // What else a crashed or interrupted program may leave in the folder.
    ASSERT_TRUE(writeAll(recording("empty.wav"), QByteArray()));
    ASSERT_TRUE(writeAll(recording("garbage.wav"), QByteArray("this is no recording")));
    {
        WAVWriter orphan(recording("orphan.wav"));
        orphan.write(std::vector<float>(24000, 0.1f));
    }

    Harness again(home, {"report", "--save"});
    ASSERT_TRUE(again.finish());
    ASSERT_EQ(again.exitCode(), 0) << again.errors().toStdString();
    ASSERT_EQ(again.lines().size(), 2) << again.lines().join('\n').toStdString();
    const QJsonObject start = json(again.lines()[0]);
    const QJsonObject saved = json(again.lines()[1]);

    EXPECT_TRUE(start["restored"].toBool());
    QJsonObject pending;
    int pendingCount = 0;
    for (const QJsonValue& row : start["sessions"].toArray()) {
        if (row["isPending"].toBool()) {
            ++pendingCount;
            pending = row.toObject();
        }
    }
    ASSERT_EQ(pendingCount, 1);
    EXPECT_EQ(pending["transcript"].toString(), transcript) << "the last snapshot's transcript";
    EXPECT_EQ(pending["audioFileName"].toString(), QFileInfo(file).fileName());
    EXPECT_EQ(start["pendingSessionID"].toString(), pending["id"].toString());

    const QJsonObject shown = start["capture"].toObject();
    EXPECT_FALSE(shown["isActive"].toBool());
    EXPECT_EQ(shown["transcript"].toString(), transcript);
    EXPECT_EQ(shown["recording"].toString(), file);

    const SoxInfo info = soxi(file);
    const double recovered = double(info.samples) / 16000;
    EXPECT_EQ(info.rate, 16000);
    EXPECT_NEAR(recovered, played, kSnapshotInterval) << "the header tells the real length";
    // The snapshot's length is the clock's; the file trails it by what the
    // sound server still holds (one 50 ms fragment of system audio) and what
    // the capture thread has not handed to the writer yet, which on a loaded
    // machine has been seen to pass 50 ms.
    EXPECT_GE(recovered + 0.15, last["snapshot"].toDouble());
    // All the audio the file holds, beyond the last snapshot's length, and no
    // more: the session is as long as its file.
    EXPECT_NEAR(pending["duration"].toDouble(), recovered, 1e-3) << "the session keeps it all";
    std::cout << "crash recovery: audio played " << played << " s, audio recovered " << recovered
              << " s, last snapshot " << last["snapshot"].toDouble() << " s\n";
    RecordProperty("audioPlayedSeconds", QString::number(played, 'f', 2).toStdString());
    RecordProperty("audioRecoveredSeconds", QString::number(recovered, 'f', 2).toStdString());

    EXPECT_EQ(start["adopted"].toInt(), 1);
    bool orphanInRecentlyDeleted = false;
    for (const QJsonValue& row : start["sessions"].toArray()) {
        if (row["audioFileName"].toString() == "orphan.wav")
            orphanInRecentlyDeleted = row["isDeleted"].toBool() && !row["isPending"].toBool();
    }
    EXPECT_TRUE(orphanInRecentlyDeleted);
    EXPECT_EQ(start["deleted"].toArray(), QJsonArray{"empty.wav"});
    EXPECT_FALSE(QFile::exists(recording("empty.wav")));
    EXPECT_EQ(start["unreadable"].toArray(), QJsonArray{"garbage.wav"});
    EXPECT_TRUE(QFile::exists(recording("garbage.wav")));

    // Save: the session is an ordinary library session, and the one selected.
    for (const QJsonValue& row : saved["sessions"].toArray())
        EXPECT_FALSE(row["isPending"].toBool());
    EXPECT_EQ(saved["selection"].toString(), pending["id"].toString());
    EXPECT_TRUE(saved["pendingSessionID"].isNull());
    EXPECT_TRUE(saved["capture"]["transcript"].toString().isEmpty());
}

TEST_F(CrashRecovery, SigtermStopsTheRecordingCleanlyAndKeepsIt) {
    PulseTurn turn;
    DefaultDevice sink(DefaultDevice::sink, kSink);
    LivePacedSink paced;

    QElapsedTimer recordingFor;
    Harness h(home, {"record", "--snapshot-interval", QString::number(kSnapshotInterval)});
    const auto last = recordUntil(h, 2, 5, recordingFor);
    ASSERT_TRUE(last);
    h.terminate();
    ASSERT_TRUE(h.finish());
    playback_.reset();
    EXPECT_EQ(h.exitCode(), 0) << h.lines().join('\n').toStdString() << h.errors().toStdString();

    Harness report(home, {"report"});
    ASSERT_TRUE(report.finish());
    const QJsonObject state = json(report.lines().value(0));
    const QJsonArray sessions = state["sessions"].toArray();
    ASSERT_EQ(sessions.size(), 1);
    const QJsonObject kept = sessions[0].toObject();
    EXPECT_FALSE(kept["isPending"].toBool()) << "kept, not left waiting";
    EXPECT_FALSE(kept["transcript"].toString().isEmpty());
    EXPECT_FALSE(state["restored"].toBool());
    const QString file = recording(kept["audioFileName"].toString());
    EXPECT_NE(declaredDataBytes(file), 0u) << "the file was finished";
    const SoxInfo info = soxi(file);
    EXPECT_NEAR(double(info.samples) / 16000, kept["duration"].toDouble(), 0.5);
}
