/*
 * Gives the player's tests a clock they move by hand and a way to hear what a sink plays.
 * ManualTimers keeps its waits as shared entries that their handles can cancel, and advance() runs
 * them in order of time. On the sound side, writeTone() makes the input, SinkRecorder runs parec
 * on the sink's monitor, and listen() wraps one such recording for heardFrequency(), loudest() and
 * hears() to judge. The sample counts used as window lengths all rest on the 16 kHz mono format
 * that the recorder asks for.
 */
#include "PlayerTestSupport.h"

#include "KRAudioCapture/WAVFile.h"
#include "PulseTestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace kr::test::player {

// Destroying the handle is what cancels a wait, so a caller has to keep it for as long as the
// action is wanted. The weak pointer lets a handle outlive its entry, and even the timers.
class ManualTimers::Handle final : public Pending {
public:
    explicit Handle(std::weak_ptr<Entry> entry) : entry_(std::move(entry)) {}
    ~Handle() override {
        if (auto e = entry_.lock())
            e->cancelled = true;
    }

private:
    std::weak_ptr<Entry> entry_;
};

// The due time counts from now_, which advance() sets to the due time of the action it is running.
// A wait set inside an action therefore starts at that action's own time, not at the end of the
// whole move.
std::unique_ptr<kr::ui::PlayerTimers::Pending> ManualTimers::after(std::chrono::milliseconds delay,
                                                                   std::function<void()> action) {
    auto entry = std::make_shared<Entry>(Entry{now_ + delay, std::move(action)});
    entries_.push_back(entry);
    return std::make_unique<Handle>(entry);
}

// With waits due at 100 and 250, advance(300) runs the first at 100. If that one sets a new wait
// of 150, it is due at 250 too and runs after the older one, and the time ends at 300. The list is
// searched anew on each turn because an action may add or cancel waits. An action that kept
// setting waits of no length would keep this loop from ending.
void ManualTimers::advance(std::chrono::milliseconds by) {
    const auto target = now_ + by;
    for (;;) {
        std::erase_if(entries_, [](const auto& e) { return e->cancelled; });
        // The earliest due entry; among equals, the one set first.
        auto next = std::min_element(entries_.begin(), entries_.end(),
                                     [](const auto& a, const auto& b) { return a->due < b->due; });
        if (next == entries_.end() || (*next)->due > target)
            break;
        // This copy keeps the entry alive through the erase, which also makes the iterator
        // invalid. The entry leaves the list before its action runs, since the action may add to
        // the list and move its storage.
        std::shared_ptr<Entry> entry = *next;
        entries_.erase(next);
        // The time must not run backwards, even for an entry whose due time already lies in the
        // past.
        now_ = std::max(now_, entry->due);
        entry->cancelled = true; // it ran: its handle has nothing left to cancel
        auto action = std::move(entry->action);
        action();
    }
    now_ = target;
}

// Cancelled entries stay in the list until the next advance() sweeps them out, so the size of the
// list would count too many.
int ManualTimers::pending() const {
    return int(std::count_if(entries_.begin(), entries_.end(),
                             [](const auto& e) { return !e->cancelled; }));
}

// An amplitude of 0.5 gives a root mean square of about 0.35, far above the 0.05 that
// heardFrequency() and hears() ask for when the tone is played at full volume.
void writeTone(const QString& path, double seconds, double hertz) {
    kr::WAVWriter writer(path);
    const auto frames = size_t(std::llround(seconds * 16000.0));
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i)
        samples[i] = float(0.5 * std::sin(2 * std::numbers::pi * hertz * double(i) / 16000.0));
    writer.write(samples);
    writer.finalize();
}

// Waits up to 5 s for the process and up to 5 s more for its first samples, and returns either
// way. A failed start is not reported here, so callers have to ask isRecording(). Samples that
// arrive during the wait stay in the buffer for take().
SinkRecorder::SinkRecorder(const QString& sink) : parec_(std::make_unique<QProcess>()) {
    parec_->start(QStringLiteral("parec"),
                  {QStringLiteral("--device=") + sink + QStringLiteral(".monitor"),
                   QStringLiteral("--format=float32le"), QStringLiteral("--rate=16000"),
                   QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
    // The recorder takes a moment to connect; it records once samples come.
    if (parec_->waitForStarted(5000))
        parec_->waitForReadyRead(5000);
}

// After take() the process has normally ended. Otherwise its output is no longer wanted, so it is
// killed and waited for before the QProcess goes.
SinkRecorder::~SinkRecorder() {
    if (parec_->state() != QProcess::NotRunning) {
        parec_->kill();
        parec_->waitForFinished(5000);
    }
}

bool SinkRecorder::isRecording() const {
    return parec_->state() == QProcess::Running;
}

// The wait ends early if the recorder itself ends, so the length is an upper bound.
void SinkRecorder::wait(std::chrono::milliseconds length) {
    // Reads the recorder's output meanwhile, so that it never stalls on a full
    // pipe.
    parec_->waitForFinished(int(length.count()));
}

std::vector<float> SinkRecorder::take() {
    // A recorder that has ended but left output unread still goes on to the reading below. A
    // second take() finds the buffer empty and returns nothing.
    if (parec_->state() == QProcess::NotRunning && parec_->bytesAvailable() == 0)
        return {};
    parec_->terminate();
    parec_->waitForFinished(5000);
    // Read after the process has ended, so that what it wrote last is included.
    const QByteArray raw = parec_->readAllStandardOutput();
    // The division drops an incomplete last sample: 4003 bytes give 1000 floats. The bytes are
    // copied and not cast, because a byte array promises no alignment for floats.
    std::vector<float> out(size_t(raw.size()) / sizeof(float));
    if (!out.empty())
        std::memcpy(out.data(), raw.constData(), out.size() * sizeof(float));
    return out;
}

std::vector<float> listen(const QString& sink, std::chrono::milliseconds length) {
    SinkRecorder recorder(sink);
    if (!recorder.isRecording())
        return {};
    // Real time: the monitor only hears what is played while it listens.
    recorder.wait(length);
    return recorder.take();
}

double heardFrequency(const std::vector<float>& samples) {
    // Upward zero crossings in each 0.1 s that is loud throughout; the median
    // of those, so that the few stretches where playback dropped out or
    // jumped (a loaded machine) do not count.
    constexpr size_t part = 160;    // 10 ms
    constexpr size_t window = 1600; // 0.1 s
    std::vector<double> rates;
    // The windows do not overlap, and a rest shorter than 0.1 s is left out.
    for (size_t at = 0; at + window <= samples.size(); at += window) {
        bool loud = true;
        // Ten parts of 10 ms are tested one by one, so a short gap rejects the window even where
        // its average would still be loud.
        for (size_t p = at; p < at + window && loud; p += part)
            loud = kr::test::rms(std::span(samples).subspan(p, part)) > 0.05;
        if (!loud)
            continue;
        size_t crossings = 0;
        for (size_t k = at + 1; k < at + window; ++k)
            if (samples[k - 1] < 0 && samples[k] >= 0)
                ++crossings;
        // A 440 Hz tone crosses upwards about 44 times in 1600 samples, and 44 * 16000 / 1600 =
        // 440. One crossing more or less shifts the result by 10 Hz, which is the limit of its
        // accuracy.
        rates.push_back(double(crossings) * 16000.0 / double(window));
    }
    if (rates.empty())
        return 0.0;
    // Only the middle element has to be in place, so a full sort is not needed. With an even count
    // this takes the upper of the two middle rates.
    std::nth_element(rates.begin(), rates.begin() + std::ptrdiff_t(rates.size() / 2), rates.end());
    return rates[rates.size() / 2];
}

// The windows overlap by half, so a short sound that falls across the edge of one lies more fully
// inside the next. Fewer than 800 samples fill no window and give 0.
double loudest(const std::vector<float>& samples) {
    constexpr size_t window = 800; // 50 ms
    double best = 0;
    for (size_t at = 0; at + window <= samples.size(); at += window / 2)
        best = std::max(best, kr::test::rms(std::span(samples).subspan(at, window)));
    return best;
}

// The time is checked between turns of 400 ms, so the call can last longer than asked: with 1000
// ms, a turn begun at 800 still runs to its end. With a time of zero it does not listen at all and
// returns false.
bool hears(const QString& sink, std::chrono::milliseconds within) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < within.count()) {
        if (loudest(listen(sink, std::chrono::milliseconds(400))) > 0.05)
            return true;
    }
    return false;
}

} // namespace kr::test::player
