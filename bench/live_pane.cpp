// The Live page while a two-hour meeting is transcribed: the transcript grows
// to 150,000 characters, one sentence per update, with translation off and a
// transcript search open. Each figure is the GUI thread's processor time from
// the change of the transcript (the capture model's signal, which runs the
// translation feed) through the page's coalesced refresh to the end of its
// paint; p95 over the updates measured.
//
// The Library page with 10,000 saved sessions: the GUI thread's processor time
// of one frame of scrolling its list (the scroll by one wheel step and the
// repaint of the list), p95 over a scroll through the whole list.
#include "BenchSupport.h"
#include "KRCore/UserDefaults.h"
#include "KRDocuments/ExportSettings.h"
#include "text/TranscriptSearchModel.h"
#include "KRInference/EngineCoordinator.h"
#include "KRTranslation/TranslationSettings.h"
#include "KRUI/InsightViewModel.h"
#include "SpeechText.h"
#include "capture/CaptureViewModel.h"
#include "library/LibraryBriefingState.h"
#include "library/LibraryViewModel.h"
#include "librarypane/LibraryPane.h"
#include "live/LivePane.h"
#include "sections/SessionSectionsWidget.h"
#include "translation/LibraryTranslationState.h"
#include "translation/LiveTranslationState.h"

#include <KRAudioCapture/CaptureBackendFactory.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <time.h>

using namespace kr;
using namespace kr::ui;

namespace {

// One spoken sentence of 6 to 18 words.
QString sentence(std::mt19937& rng) {
    QString out;
    kr::bench::appendSentence(out, rng);
    return out;
}

// A recording's transcript: paragraphs of five sentences, each with its start
// (about 14 characters a second).
struct Transcript {
    QString text;
    std::vector<double> starts;
    int sentencesInParagraph = 0;

    void append(std::mt19937& rng) {
        if (sentencesInParagraph == 5 || text.isEmpty()) {
            if (!text.isEmpty())
                text += QStringLiteral("\n\n");
            starts.push_back(double(text.size()) / 14);
            sentencesInParagraph = 0;
        } else {
            text += u' ';
        }
        text += sentence(rng);
        ++sentencesInParagraph;
    }
};

double threadMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const auto at = std::min(v.size() - 1, size_t(std::ceil(p * double(v.size())) - 1));
    return v[at];
}

// The page over idle models, as the application builds it; the transcript is
// handed to the capture model the way a restored session is.
struct Page {
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>();
    translation::TranslationSettings settings{defaults, false};
    LiveTranslationState live{nullptr, &settings};
    EngineCoordinator coordinator{nullptr};
    InsightViewModel insight{nullptr, 4000};
    CaptureViewModel capture{CaptureBackendFactory::make(AudioSource::system, false, false),
                             nullptr, CaptureViewModel::Session::Configuration{}, defaults};
    std::unique_ptr<LivePane> pane;
    bool refreshed = false;

    Page() {
        LivePane::Inputs in;
        in.capture = &capture;
        in.insight = &insight;
        in.liveTx = &live;
        in.translation = &settings;
        in.engineCoordinator = &coordinator;
        in.defaults = defaults;
        pane = std::make_unique<LivePane>(std::move(in));
        QObject::connect(pane.get(), &LivePane::refreshed, [this] { refreshed = true; });
        pane->resize(1100, 820);
        pane->show();
        settle();
    }

    void settle() {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // One change of the transcript, to the end of the paint.
    double update(const Transcript& t) {
        refreshed = false;
        const double before = threadMilliseconds();
        capture.restoreFinishedSession(t.text, t.starts, std::nullopt, Date{0}, t.starts.back(),
                                       QStringLiteral("en"));
        while (!refreshed)
            QCoreApplication::processEvents();
        pane->repaint();
        QCoreApplication::processEvents();
        return threadMilliseconds() - before;
    }
};

// The p95 of updates at about `characters`, the search open with `query`.
double updateP95(qsizetype characters, const QString& query) {
    Page page;
    page.pane->sections()->transcriptSearch()->setQuery(query);
    std::mt19937 rng(7);
    Transcript t;
    while (t.text.size() < characters - 4000)
        t.append(rng);
    page.update(t);
    page.settle();
    std::vector<double> times;
    while (t.text.size() < characters + 4000 || times.size() < 40) {
        t.append(rng);
        times.push_back(page.update(t));
    }
    return percentile(times, 0.95);
}

// Sessions kept in memory, as a store that answers at once.
class MemoryStore final : public SessionStoring {
public:
    std::vector<Session> load() override { return records; }
    void save(const Session& session) override {
        for (Session& s : records)
            if (s.id == session.id) {
                s = session;
                return;
            }
        records.push_back(session);
    }
    void deleteSession(const QUuid& id) override {
        std::erase_if(records, [&](const Session& s) { return s.id == id; });
    }
    std::vector<Session> records;
};

// The p95 of one scroll step of the library list over `count` sessions.
double libraryScrollP95(int count) {
    std::mt19937 rng(11);
    auto store = std::make_unique<MemoryStore>();
    const double now = 800'000'000;
    for (int i = 0; i < count; ++i) {
        std::uniform_real_distribution<double> length(30, 7200);
        store->records.push_back(Session{.id = QUuid::createUuid(),
                                         .date = Date{now - 3600.0 * i},
                                         .title = sentence(rng),
                                         .transcript = QStringLiteral("Short."),
                                         .duration = length(rng)});
    }
    LibraryViewModel library(std::move(store), Date{now});
    auto defaults = std::make_shared<UserDefaults>();
    translation::TranslationSettings settings{defaults, false};
    LibraryTranslationState libraryTx{nullptr, &settings};
    EngineCoordinator coordinator{nullptr};
    LibraryBriefingState briefings{nullptr, 40000};
    ExportSettings exportSettings{defaults};
    LibraryPane::Models m;
    m.library = &library;
    m.briefings = &briefings;
    m.libraryTx = &libraryTx;
    m.coordinator = &coordinator;
    m.translation = &settings;
    m.exportSettings = &exportSettings;
    m.defaults = defaults;
    LibraryPane pane(m);
    pane.resize(1100, 820);
    pane.show();
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    QScrollBar* bar = pane.list()->verticalScrollBar();
    const int step = std::max(1, bar->singleStep() * 3);
    std::vector<double> times;
    for (int value = 0; value <= bar->maximum(); value += step * 40) {
        const double before = threadMilliseconds();
        bar->setValue(value);
        pane.list()->viewport()->repaint();
        QCoreApplication::processEvents();
        times.push_back(threadMilliseconds() - before);
    }
    return percentile(times, 0.95);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("update_p95_ms_150k: %.2f ms\n", updateP95(150'000, QStringLiteral("budget")));
    std::fflush(stdout);
    std::printf("library_scroll_frame_ms_10k: %.2f ms\n", libraryScrollP95(10'000));
    std::fflush(stdout);
    return 0;
}
