/*
 * Sets up and tears down the sound-server side of audio tests: modules, default devices, played
 * WAV files, monitor listeners and forced disconnects. Several helpers change the server in their
 * constructor and undo it in their destructor, so the order of declaration in a test decides the
 * order of teardown. Modules, defaults and playback go through child processes (pactl, paplay),
 * while listening and killing clients use PulseAudio connections whose callbacks must be
 * coordinated with the test thread. The tone and silent sources load different modules when
 * KR_TEST_SOUND_SERVER is "pipewire", but carry the requested name either way.
 */
#include "PulseTestSupport.h"

#include "KRAudioCapture/WAVFile.h"
#include "pulse/PulseConnection.h"
#include "pulse/PulseRecordStream.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <fcntl.h>
#include <pulse/pulseaudio.h>
#include <set>
#include <sys/file.h>
#include <unistd.h>

namespace kr::test {

PulseTurn::PulseTurn() {
    const QByteArray dir = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray path = (dir.isEmpty() ? QByteArray("/tmp") : dir) + "/kr-pulse-tests.lock";
    // O_CLOEXEC matters because the lock belongs to the open file description: a child process
    // inheriting it would keep the lock held after the destructor closes this copy.
    fd_ = ::open(path.constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0)
        ::flock(fd_, LOCK_EX);
}

PulseTurn::~PulseTurn() {
    if (fd_ >= 0)
        ::close(fd_); // releases the lock
}

// Polls until the listener delivers a first item, its stream ends or the time runs out. The stream
// is tried before the clock is checked, so even a zero timeout gets one attempt.
LivePacedSink::LivePacedSink(std::chrono::milliseconds within) {
    stream_ = listener_.start().result();
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (stream_.tryNext()) {
            live_ = true;
            return;
        }
        if (stream_.isEnded() || t.elapsed() >= within.count())
            return;
        QThread::msleep(10);
    }
}

LivePacedSink::~LivePacedSink() {
    listener_.stop().waitForFinished();
}

struct SinkListener::Impl {
    std::unique_ptr<pulse::PulseConnection> connection;
    std::unique_ptr<pulse::RecordStream> stream;
    // Atomic because the data handler adds to it while the constructor and isLive() read it
    // without the connection lock.
    std::atomic<size_t> heard{0};
};

SinkListener::SinkListener(const QString& sink, std::chrono::milliseconds within)
    : d_(std::make_unique<Impl>()) {
    d_->connection = pulse::PulseConnection::connect("test-listener");
    {
        pulse::PulseConnection::Lock lock(*d_->connection);
        pulse::RecordStream::Handlers handlers;
        // Captures the Impl rather than the listener, so the stream must be gone before the Impl
        // is freed; the destructor sees to that.
        handlers.data = [d = d_.get()](const float*, size_t n) { d->heard += n; };
        // PA_STREAM_DONT_MOVE stops the server from moving the recording to another source, so
        // what is counted comes from this sink's monitor.
        d_->stream = pulse::RecordStream::open(*d_->connection, "Test listener",
                                               (sink + QStringLiteral(".monitor")).toStdString(),
                                               50, PA_STREAM_DONT_MOVE, std::move(handlers));
    }
    QElapsedTimer t;
    t.start();
    while (d_->heard == 0 && t.elapsed() < within.count())
        QThread::msleep(10);
}

SinkListener::~SinkListener() {
    if (d_->stream) {
        // The stream is closed under the lock, and the lock ends with this block, before the
        // connection it refers to is destroyed along with d_.
        pulse::PulseConnection::Lock lock(*d_->connection);
        d_->stream.reset();
    }
}

bool SinkListener::isLive() const {
    return d_->heard > 0;
}

bool soundServerIsPipeWire() {
    return qgetenv("KR_TEST_SOUND_SERVER") == "pipewire";
}

void writeToneWav(const QString& path, int frequency, double seconds, float amplitude) {
    WAVWriter writer(path);
    // The fraction of a sample is cut off; 120 seconds give 1,920,000 samples.
    const size_t frames = size_t(seconds * 16000);
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i)
        samples[i] = amplitude * float(std::sin(2 * M_PI * frequency * double(i) / 16000.0));
    writer.write(std::span<const float>(samples));
    writer.finalize();
}

struct ToneSource::Impl {
    QTemporaryDir dir;
    std::vector<std::unique_ptr<PulseModule>> modules;
    std::unique_ptr<Playback> playback;
};

// Without PipeWire one sine module is the source. With it, a tone file is played into a null sink
// and that sink's monitor is remapped to the requested name: "mic" is fed through "mic_feed" and
// "mic_feed.monitor". The sink is loaded first because the remap names its monitor as master.
ToneSource::ToneSource(const QString& name, int frequency) : d_(std::make_unique<Impl>()) {
    if (!soundServerIsPipeWire()) {
        d_->modules.push_back(std::make_unique<PulseModule>(
            QStringLiteral("module-sine-source"),
            QStringList{QStringLiteral("source_name=") + name,
                        QStringLiteral("frequency=") + QString::number(frequency),
                        QStringLiteral("rate=16000")}));
        return;
    }
    const QString feed = name + QStringLiteral("_feed");
    d_->modules.push_back(std::make_unique<PulseModule>(
        QStringLiteral("module-null-sink"), QStringList{QStringLiteral("sink_name=") + feed}));
    d_->modules.push_back(std::make_unique<PulseModule>(
        QStringLiteral("module-remap-source"),
        QStringList{QStringLiteral("master=") + feed + QStringLiteral(".monitor"),
                    QStringLiteral("source_name=") + name}));
    const QString tone = d_->dir.filePath(QStringLiteral("tone.wav"));
    // The file is played once, so on PipeWire the tone lasts 120 seconds.
    writeToneWav(tone, frequency, 120, 0.5f);
    d_->playback = std::make_unique<Playback>(tone, feed);
}

ToneSource::~ToneSource() {
    // The player stops first, while its sink and the temporary directory holding its file still
    // exist.
    d_->playback.reset();
    while (!d_->modules.empty())
        d_->modules.pop_back(); // the source before the sink it listens to
}

SilentSource::SilentSource(const QString& name) {
    if (soundServerIsPipeWire()) {
        // The media.class argument makes PipeWire present this null sink as a source.
        module_ = std::make_unique<PulseModule>(
            QStringLiteral("module-null-sink"),
            QStringList{QStringLiteral("media.class=Audio/Source/Virtual"),
                        QStringLiteral("sink_name=") + name, QStringLiteral("channel_map=mono")});
    } else {
        module_ = std::make_unique<PulseModule>(QStringLiteral("module-null-source"),
                                                QStringList{QStringLiteral("source_name=") + name});
    }
}

// A nonzero exit code is recorded as a test failure but does not stop the caller, which still gets
// whatever was printed. Trimming drops the trailing newline so the result can be parsed as a
// number or passed on as a device name.
QString pactl(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    p.waitForFinished(10000);
    EXPECT_EQ(p.exitCode(), 0) << "pactl " << args.join(' ').toStdString() << ": "
                               << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

PulseModule::PulseModule(const QString& name, const QStringList& args) {
    bool ok = false;
    // load-module prints the new module's index. Output that is not a number leaves loaded_ false,
    // and unload() then does nothing.
    index_ = pactl(QStringList{QStringLiteral("load-module"), name} + args).toUInt(&ok);
    loaded_ = ok;
    EXPECT_TRUE(ok) << "could not load " << name.toStdString();
}

PulseModule::~PulseModule() {
    unload();
}

void PulseModule::unload() {
    if (!loaded_)
        return;
    // Cleared before the call, so an explicit unload() followed by the destructor unloads only
    // once.
    loaded_ = false;
    pactl({QStringLiteral("unload-module"), QString::number(index_)});
}

DefaultDevice::DefaultDevice(Kind kind, const QString& name) : kind_(kind) {
    // The old default has to be read before it is replaced, as the destructor puts it back.
    previous_ = pactl(
        {kind == sink ? QStringLiteral("get-default-sink") : QStringLiteral("get-default-source")});
    pactl({kind == sink ? QStringLiteral("set-default-sink") : QStringLiteral("set-default-source"),
           name});
}

DefaultDevice::~DefaultDevice() {
    if (previous_.isEmpty())
        return;
    // Runs pactl directly, so a failed restore does not fail the test as the pactl() helper would.
    QProcess::execute(
        QStringLiteral("pactl"),
        {kind_ == sink ? QStringLiteral("set-default-sink") : QStringLiteral("set-default-source"),
         previous_});
}

void makeSpeech(const QString& text, const QString& wavPath) {
    QProcess p;
    p.start(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), wavPath, text});
    p.waitForFinished(30000);
    // ASSERT_EQ only returns from this function; the calling test carries on unless it checks for
    // a fatal failure itself.
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

struct Playback::Impl {
    QProcess process;
};

Playback::Playback(const QString& wavPath, const QString& sink) : d_(new Impl) {
    d_->process.start(QStringLiteral("paplay"), {QStringLiteral("--device=") + sink, wavPath});
    EXPECT_TRUE(d_->process.waitForStarted(5000));
}

Playback::~Playback() {
    if (d_->process.state() != QProcess::NotRunning) {
        d_->process.kill();
        d_->process.waitForFinished(5000);
    }
    delete d_;
}

bool Playback::waitForEnd(int ms) {
    return d_->process.waitForFinished(ms) && d_->process.exitCode() == 0;
}

namespace {

struct KillJob {
    pa_threaded_mainloop* loop = nullptr;
    std::string role;
    std::string pid;
    std::vector<uint32_t> clients;
    bool listed = false;
};

} // namespace

// Asks the server to disconnect this process's clients with the given role and returns how many
// distinct ones it asked for. Matching the process id as well spares other processes using the
// same role.
int killOwnClients(const std::string& role) {
    KillJob job;
    job.role = role;
    job.pid = std::to_string(::getpid());
    job.loop = pa_threaded_mainloop_new();
    pa_context* c = pa_context_new(pa_threaded_mainloop_get_api(job.loop), "kr-test-killer");
    pa_context_set_state_callback(
        c,
        [](pa_context*, void* l) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(l), 0);
        },
        job.loop);
    // Locked before the thread starts, so no state change can be signalled until the loop below is
    // waiting.
    pa_threaded_mainloop_lock(job.loop);
    pa_threaded_mainloop_start(job.loop);
    pa_context_connect(c, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
    // Also ends when the connection fails; the rounds are then skipped and the result is 0.
    while (pa_context_get_state(c) != PA_CONTEXT_READY &&
           PA_CONTEXT_IS_GOOD(pa_context_get_state(c)))
        pa_threaded_mainloop_wait(job.loop);
    // Until none is listed any more: PipeWire's service now and then answers a
    // kill with success and leaves the connection as it was.
    std::set<uint32_t> killed;
    for (int round = 0; round < 20 && pa_context_get_state(c) == PA_CONTEXT_READY; ++round) {
        job.clients.clear();
        job.listed = false;
        pa_operation* op = pa_context_get_client_info_list(
            c,
            [](pa_context*, const pa_client_info* info, int eol, void* data) {
                auto* j = static_cast<KillJob*>(data);
                // A nonzero eol marks the end of the list or an error and comes without a client,
                // so info must not be read.
                if (eol != 0) {
                    j->listed = true;
                    pa_threaded_mainloop_signal(j->loop, 0);
                    return;
                }
                const char* role = pa_proplist_gets(info->proplist, "kestrelroom.role");
                const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
                if (role && pid && j->role == role && j->pid == pid)
                    j->clients.push_back(info->index);
            },
            &job);
        // Waiting releases the lock so callbacks can run. The flag is checked again because the
        // state callback signals the same loop.
        while (!job.listed)
            pa_threaded_mainloop_wait(job.loop);
        pa_operation_unref(op);
        if (job.clients.empty())
            break;
        for (uint32_t index : job.clients) {
            bool done = false;
            // Both done and d live on this stack frame, so the iteration may not end before the
            // callback has run.
            struct Done {
                pa_threaded_mainloop* loop;
                bool* done;
            } d{job.loop, &done};
            pa_operation* k = pa_context_kill_client(
                c, index,
                [](pa_context*, int, void* data) {
                    auto* dd = static_cast<Done*>(data);
                    *dd->done = true;
                    pa_threaded_mainloop_signal(dd->loop, 0);
                },
                &d);
            while (!done)
                pa_threaded_mainloop_wait(job.loop);
            pa_operation_unref(k);
            // A set, so a client that needs several rounds counts once.
            killed.insert(index);
        }
        pa_threaded_mainloop_unlock(job.loop);
        QThread::msleep(200);
        pa_threaded_mainloop_lock(job.loop);
    }
    pa_context_disconnect(c);
    pa_context_unref(c);
    // The lock must be released before stopping, since stop waits for the loop's thread to finish.
    pa_threaded_mainloop_unlock(job.loop);
    pa_threaded_mainloop_stop(job.loop);
    pa_threaded_mainloop_free(job.loop);
    return int(killed.size());
}

} // namespace kr::test
