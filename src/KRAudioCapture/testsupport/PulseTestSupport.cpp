/*
 * Gives the sound tests their devices, players and servers, largely by running pactl, paplay and
 * espeak-ng and partly through the PulseAudio client library. Modules, default devices and
 * processes belong to objects that give them up in their destructors, so a test holds them by
 * scope. An environment variable tells PulseAudio from PipeWire, which need different modules for
 * the same device. The helpers for the shared server report trouble as test failures, while
 * PrivateSoundServer returns false and collects it for log(). That class also turns the process's
 * own environment towards its server, so clients connecting afterwards reach the private one.
 */
#include "PulseTestSupport.h"

#include "KRAudioCapture/WAVFile.h"
#include "pulse/PulseConnection.h"
#include "pulse/PulseRecordStream.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <pulse/pulseaudio.h>
#include <set>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace kr::test {

using namespace std::chrono_literals;

PulseTurn::PulseTurn() {
    // scripts/test runs the tests that wait here beside the others only when
    // they are registered as such; unregistered, one would hold a slot of the
    // tests that compute while it waits.
    if (qEnvironmentVariableIsSet("KR_TEST_REQUIRE_SOUND_SERVER") &&
        !qEnvironmentVariableIsSet("KR_TEST_WAITS_ON_SOUND_SERVER"))
        ADD_FAILURE() << "this test takes turns at the sound server: name it in "
                         "WAITS_ON_SOUND_SERVER where its program's tests are registered";
    const QByteArray dir = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray path = (dir.isEmpty() ? QByteArray("/tmp") : dir) + "/kr-pulse-tests.lock";
    // O_CLOEXEC keeps the descriptor from the programs a test starts; a copy in one of them would
    // hold the lock for as long as it ran. The flock call blocks until the process that has the
    // turn closes its descriptor.
    fd_ = ::open(path.constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0)
        ::flock(fd_, LOCK_EX);
}

PulseTurn::~PulseTurn() {
    if (fd_ >= 0)
        ::close(fd_); // releases the lock
}

LivePacedSink::LivePacedSink(std::chrono::milliseconds within) {
    stream_ = listener_.start().result();
    QElapsedTimer t;
    t.start();
    // Waits for the first item of the stream. When the stream ends or the time runs out first,
    // live_ is not set and the constructor returns without a complaint, so it is for the test to
    // ask.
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

// The stream's handler adds to heard from the connection's thread while the test's thread reads
// it, hence the atomic.
struct SinkListener::Impl {
    std::unique_ptr<pulse::PulseConnection> connection;
    std::unique_ptr<pulse::RecordStream> stream;
    std::atomic<size_t> heard{0};
};

SinkListener::SinkListener(const QString& sink, std::chrono::milliseconds within)
    : d_(std::make_unique<Impl>()) {
    d_->connection = pulse::PulseConnection::connect("test-listener");
    {
        pulse::PulseConnection::Lock lock(*d_->connection);
        pulse::RecordStream::Handlers handlers;
        handlers.data = [d = d_.get()](const float*, size_t n) { d->heard += n; };
        // A sink's monitor source carries its name with .monitor added and gives what is played
        // into it. PA_STREAM_DONT_MOVE ties the stream to it, so what is heard can't come from
        // another device.
        d_->stream = pulse::RecordStream::open(*d_->connection, "Test listener",
                                               (sink + QStringLiteral(".monitor")).toStdString(),
                                               50, PA_STREAM_DONT_MOVE, std::move(handlers));
    }
    QElapsedTimer t;
    t.start();
    // Counts samples, not their level: a sink that delivers silence is live as well.
    while (d_->heard == 0 && t.elapsed() < within.count())
        QThread::msleep(10);
}

SinkListener::~SinkListener() {
    if (d_->stream) {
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

// PulseAudio has a module that makes a tone. For PipeWire the tone is a file played into a null
// sink, and that sink's monitor is remapped into a source: for the name mic, the file goes to
// mic_feed and mic listens to mic_feed.monitor. The sink must be loaded first.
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
    writeToneWav(tone, frequency, 120, 0.5f);
    d_->playback = std::make_unique<Playback>(tone, feed);
}

ToneSource::~ToneSource() {
    // The player stops before its sink is unloaded. The loop takes modules off the back one by
    // one, because a vector does not promise in which order it destroys its elements.
    d_->playback.reset();
    while (!d_->modules.empty())
        d_->modules.pop_back(); // the source before the sink it listens to
}

SilentSource::SilentSource(const QString& name) {
    if (soundServerIsPipeWire()) {
        module_ = std::make_unique<PulseModule>(
            QStringLiteral("module-null-sink"),
            QStringList{QStringLiteral("media.class=Audio/Source/Virtual"),
                        QStringLiteral("sink_name=") + name, QStringLiteral("channel_map=mono")});
    } else {
        module_ = std::make_unique<PulseModule>(QStringLiteral("module-null-source"),
                                                QStringList{QStringLiteral("source_name=") + name});
    }
}

QString pactl(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    p.waitForFinished(10000);
    // An EXPECT, because the function has a value to return: after a failure the caller goes on
    // with whatever was printed, which may be nothing.
    EXPECT_EQ(p.exitCode(), 0) << "pactl " << args.join(' ').toStdString() << ": "
                               << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

PulseModule::PulseModule(const QString& name, const QStringList& args) {
    bool ok = false;
    // load-module prints the new module's index. Only if that parses is loaded_ set, so a module
    // that failed to load is not unloaded later.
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
    loaded_ = false;
    pactl({QStringLiteral("unload-module"), QString::number(index_)});
}

// The old default is asked for before the new one is set; the destructor gives it back and keeps
// quiet if that fails, since the device may be gone by then.
DefaultDevice::DefaultDevice(Kind kind, const QString& name) : kind_(kind) {
    previous_ = pactl(
        {kind == sink ? QStringLiteral("get-default-sink") : QStringLiteral("get-default-source")});
    pactl({kind == sink ? QStringLiteral("set-default-sink") : QStringLiteral("set-default-source"),
           name});
}

DefaultDevice::~DefaultDevice() {
    if (previous_.isEmpty())
        return;
    QProcess::execute(
        QStringLiteral("pactl"),
        {kind_ == sink ? QStringLiteral("set-default-sink") : QStringLiteral("set-default-source"),
         previous_});
}

void makeSpeech(const QString& text, const QString& wavPath) {
    QProcess p;
    p.start(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), wavPath, text});
    p.waitForFinished(30000);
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
    // True only for a player that ended by itself within the time and without an error. Ask once:
    // waitForFinished returns false for a process whose end it has already seen.
    return d_->process.waitForFinished(ms) && d_->process.exitCode() == 0;
}

// dir comes first and so is destroyed last, after the processes that keep files in it. saved holds
// each changed variable with its former value, or nullopt for one that was not set.
struct PrivateSoundServer::Impl {
    QTemporaryDir dir{QStringLiteral("/tmp/kr-private-sound.XXXXXX")};
    bool pipewire = soundServerIsPipeWire();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> saved;
    std::unique_ptr<QProcess> bus;
    std::vector<std::unique_ptr<QProcess>> servers;
    QString busAddress;
    QString problems;

    QString path(const QString& name) const { return dir.filePath(name); }

    void setVariable(const char* name, const QString& value) {
        // Only the first change saves the old value; a second one would record a value set here.
        // The variable goes into the process for clients in the test itself and into env for the
        // programs launched.
        if (std::none_of(saved.begin(), saved.end(),
                         [&](const auto& v) { return v.first == name; }))
            saved.emplace_back(name, qEnvironmentVariableIsSet(name)
                                         ? std::optional<QByteArray>(qgetenv(name))
                                         : std::nullopt);
        qputenv(name, value.toUtf8());
        env.insert(QString::fromLatin1(name), value);
    }

    std::unique_ptr<QProcess> launch(const QString& program, const QStringList& args) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->setStandardOutputFile(path(QFileInfo(program).fileName() + QStringLiteral(".log")),
                                 QIODevice::Append);
        p->start(program, args);
        if (!p->waitForStarted(5000))
            problems += program + QStringLiteral(" did not start\n");
        return p;
    }

    // pactl against this server: exit code 0 and its output.
    std::optional<QString> pactl(const QStringList& args) const {
        // Quiet where the function of the same name outside reports a test failure, because this
        // one is also asked while the server is still coming up and a refusal is expected.
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("pactl"), args);
        if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    bool until(const std::function<bool()>& condition, std::chrono::milliseconds within) const {
        QElapsedTimer t;
        t.start();
        while (!condition()) {
            if (t.elapsed() > within.count())
                return false;
            QThread::msleep(100);
        }
        return true;
    }
};

PrivateSoundServer::PrivateSoundServer() : d_(std::make_unique<Impl>()) {
    QDir(d_->dir.path()).mkpath(QStringLiteral("pulse"));
    d_->setVariable("XDG_RUNTIME_DIR", d_->dir.path());
    d_->setVariable("PULSE_RUNTIME_PATH", d_->path(QStringLiteral("pulse")));
    d_->setVariable("PULSE_STATE_PATH", d_->path(QStringLiteral("pulse-state")));
    // PULSE_SERVER takes precedence over the runtime path, so clients would pass the private
    // server by if it stayed set.
    qunsetenv("PULSE_SERVER");
    d_->env.remove(QStringLiteral("PULSE_SERVER"));
    if (d_->pipewire) {
        // State, configuration and bus address go to the launched programs only, not to the test
        // process. The bus has to listen before those programs start, hence the wait for its
        // socket.
        d_->env.insert(QStringLiteral("XDG_STATE_HOME"), d_->path(QStringLiteral("state")));
        d_->env.insert(QStringLiteral("XDG_CONFIG_HOME"), d_->path(QStringLiteral("config")));
        d_->busAddress = QStringLiteral("unix:path=") + d_->path(QStringLiteral("bus"));
        d_->env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), d_->busAddress);
        d_->bus = d_->launch(QStringLiteral("dbus-daemon"),
                             {QStringLiteral("--session"), QStringLiteral("--nofork"),
                              QStringLiteral("--nopidfile"),
                              QStringLiteral("--address=") + d_->busAddress});
        d_->until([&] { return QFileInfo::exists(d_->path(QStringLiteral("bus"))); }, 5s);
    }
}

PrivateSoundServer::~PrivateSoundServer() {
    kill();
    if (d_->bus) {
        d_->bus->kill();
        d_->bus->waitForFinished(5000);
    }
    for (auto it = d_->saved.rbegin(); it != d_->saved.rend(); ++it) {
        if (it->second)
            qputenv(it->first.constData(), *it->second);
        else
            qunsetenv(it->first.constData());
    }
}

// Starts the server afresh in the same directory, so it can follow a kill(). True means that the
// tone source has become the default, not just that the server answers.
bool PrivateSoundServer::start(std::chrono::milliseconds within) {
    // A killed server leaves its sockets behind.
    QFile::remove(d_->path(QStringLiteral("pulse/native")));
    QFile::remove(d_->path(QStringLiteral("pipewire-0")));
    const QString tone = QStringLiteral("kr_private_tone");
    const auto answers = [&] { return d_->pactl({QStringLiteral("info")}).has_value(); };
    if (!d_->pipewire) {
        // -n skips the default configuration, so the two modules named here are all there is: the
        // socket and a 440 Hz tone. A negative idle time keeps the server alive with no client
        // connected.
        d_->servers.push_back(
            d_->launch(QStringLiteral("pulseaudio"),
                       {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                        QStringLiteral("--use-pid-file=no"), QStringLiteral("-n"),
                        QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1"),
                        QStringLiteral("--load=module-sine-source source_name=") + tone +
                            QStringLiteral(" frequency=440 rate=16000"),
                        QStringLiteral("--log-target=stderr")}));
        if (!d_->until(answers, within)) {
            d_->problems += QStringLiteral("PulseAudio did not answer\n");
            return false;
        }
        d_->pactl({QStringLiteral("set-default-source"), tone});
        return d_->until([&] { return d_->pactl({QStringLiteral("get-default-source")}) == tone; },
                         within);
    }

    // The daemon's socket has to exist before the session manager and the PulseAudio service
    // start, as both connect to it.
    d_->servers.push_back(d_->launch(QStringLiteral("pipewire"), {}));
    d_->until([&] { return QFileInfo::exists(d_->path(QStringLiteral("pipewire-0"))); }, within);
    d_->servers.push_back(d_->launch(QStringLiteral("wireplumber"), {}));
    d_->servers.push_back(d_->launch(QStringLiteral("pipewire-pulse"), {}));
    if (!d_->until(answers, within)) {
        d_->problems += QStringLiteral("PipeWire's PulseAudio service did not answer\n");
        return false;
    }
    // PipeWire's service has no tone source: a tone played into a null sink,
    // whose monitor is remapped into an input.
    const QString feed = tone + QStringLiteral("_feed");
    if (!d_->pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                    QStringLiteral("sink_name=") + feed}) ||
        !d_->pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                    QStringLiteral("master=") + feed + QStringLiteral(".monitor"),
                    QStringLiteral("source_name=") + tone})) {
        d_->problems += QStringLiteral("the tone source could not be made\n");
        return false;
    }
    const QString toneFile = d_->path(QStringLiteral("tone.wav"));
    if (!QFileInfo::exists(toneFile))
        writeToneWav(toneFile, 440, 300, 0.5f);
    d_->servers.push_back(
        d_->launch(QStringLiteral("paplay"), {QStringLiteral("--device=") + feed, toneFile}));
    // The session manager takes the default once it has seen the device.
    return d_->until(
        [&] {
            d_->pactl({QStringLiteral("set-default-source"), tone});
            return d_->pactl({QStringLiteral("get-default-source")}) == tone;
        },
        within);
}

void PrivateSoundServer::kill() {
    // The last started first: the player and the services before the daemon.
    while (!d_->servers.empty()) {
        auto& p = d_->servers.back();
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(10000);
        }
        d_->servers.pop_back();
    }
}

QString PrivateSoundServer::log() const {
    QString all = d_->problems;
    for (const QString& name : QDir(d_->dir.path()).entryList({QStringLiteral("*.log")})) {
        QFile f(d_->path(name));
        if (f.open(QIODevice::ReadOnly))
            all += name + QStringLiteral(":\n") + QString::fromUtf8(f.readAll().right(4000));
    }
    return all;
}

namespace {

// Filled in by callbacks on the main loop's thread and read by the caller, both under the main
// loop's lock.
struct KillJob {
    pa_threaded_mainloop* loop = nullptr;
    std::string role;
    std::string pid;
    std::vector<uint32_t> clients;
    bool listed = false;
};

} // namespace

// Kills this process's connections that carry the given role, and returns how many different ones
// it asked to kill. Its own connection sets no role and is spared. Without a server the context
// fails, no round runs and the result is 0.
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
    // Taken before the loop starts, so no callback can run until pa_threaded_mainloop_wait gives
    // the lock up.
    pa_threaded_mainloop_lock(job.loop);
    pa_threaded_mainloop_start(job.loop);
    pa_context_connect(c, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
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
                // Positive at the end of the list and negative on an error; info is not to be read
                // in either case, and both must end the wait.
                if (eol != 0) {
                    j->listed = true;
                    pa_threaded_mainloop_signal(j->loop, 0);
                    return;
                }
                // The strings belong to info and last only for this call, so they are compared
                // here and only the index is kept.
                const char* role = pa_proplist_gets(info->proplist, "kestrelroom.role");
                const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
                if (role && pid && j->role == role && j->pid == pid)
                    j->clients.push_back(info->index);
            },
            &job);
        while (!job.listed)
            pa_threaded_mainloop_wait(job.loop);
        pa_operation_unref(op);
        if (job.clients.empty())
            break;
        for (uint32_t index : job.clients) {
            // done and d live in this round of the loop, so the callback must have run before it
            // ends. Whether the kill succeeded is not looked at; the next listing shows it.
            bool done = false;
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
            killed.insert(index);
        }
        // The loop's thread needs the lock to go on handling messages, so it is given up during
        // the pause.
        pa_threaded_mainloop_unlock(job.loop);
        QThread::msleep(200);
        pa_threaded_mainloop_lock(job.loop);
    }
    pa_context_disconnect(c);
    pa_context_unref(c);
    // Stopping joins the loop's thread, which may be waiting for the lock, so the lock is released
    // first. Disconnecting and freeing the context still needed it.
    pa_threaded_mainloop_unlock(job.loop);
    pa_threaded_mainloop_stop(job.loop);
    pa_threaded_mainloop_free(job.loop);
    return int(killed.size());
}

} // namespace kr::test
