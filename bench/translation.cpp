// Translation speed with the backends of this computer:
// - apertium_chars_per_s: a 150,000-character English transcript translated to
//   Spanish as one whole text through the Apertium backend (its programs
//   already running, as they are after the first translation of a session);
// - live_commit_latency_p95_ms: a transcript fed sentence by sentence as a live
//   recording commits it, translated by the driver through Apertium; for each
//   committed sentence, the time from its commit to its translation in the
//   model;
// - local_model_chars_per_s: the local-model backend on a tiny generated model
//   (random weights, so the figure shows the overhead of the path, not the
//   speed of a real model).

#include "BenchSupport.h"

#include <KRTranslation/ApertiumBackend.h>
#include <KRTranslation/LocalModelBackend.h>
#include <KRTranslation/TranslationDriver.h>
#include <KRTranslation/TranslationService.h>
#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace kr;
using namespace kr::translation;

namespace {

const QStringList sentences{
    QStringLiteral("Good morning, everyone, and thank you for joining the weekly meeting."),
    QStringLiteral("First we review the budget for the next quarter."),
    QStringLiteral("The marketing team has finished the new campaign."),
    QStringLiteral("Sales grew by twelve percent compared with last year."),
    QStringLiteral("We still need a decision about the office move."),
    QStringLiteral("Could everyone send their comments before Friday?"),
    QStringLiteral("The engineers will present the prototype next week."),
    QStringLiteral("Customers asked for a simpler way to export their reports."),
    QStringLiteral("I think we should hire two more people for support."),
    QStringLiteral("Let us move on to the questions from the audience."),
};

QString transcript(qsizetype characters) {
    QString text;
    int n = 0;
    while (text.size() < characters) {
        text += sentences[n % sentences.size()];
        ++n;
        text += n % 5 == 0 ? QStringLiteral("\n\n") : QStringLiteral(" ");
    }
    return text.left(characters);
}

// Runs a task on the event loop to its end.
template <typename T>
std::optional<T> runToEnd(QCoro::Task<T>&& task) {
    std::optional<T> result;
    bool done = false;
    [](QCoro::Task<T> t, std::optional<T>& out, bool& finished) -> QCoro::Task<void> {
        try {
            T value = co_await std::move(t);
            out = std::move(value);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "translation: %s\n", e.what());
        }
        finished = true;
    }(std::move(task), result, done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return result;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    return v[i];
}

const TranslationLanguage english(QStringLiteral("en"));
const TranslationLanguage spanish(QStringLiteral("es"));

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);

    auto apertium = std::make_shared<ApertiumBackend>();
    auto service = std::make_shared<TranslationService>(
        std::vector<std::shared_ptr<TranslationBackend>>{apertium});
    if (service->availability(english, spanish) != PairAvailability::installed) {
        std::fprintf(stderr, "translation: apertium-eng-spa is not installed (scripts/setup)\n");
        return 1;
    }
    // The first translation starts the pair's programs.
    if (!runToEnd(service->translate(QStringLiteral("Hello."), english, spanish)))
        return 1;

    // Whole text.
    {
        const QString text = transcript(150000);
        QElapsedTimer timer;
        timer.start();
        const auto translated = runToEnd(service->translate(text, english, spanish));
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        if (!translated)
            return 1;
        std::printf("apertium_chars_per_s: %.0f chars/s\n",
                    static_cast<double>(text.size()) / seconds);
    }

    // Live feed: words arrive every 20 ms, a sentence is committed when its
    // last word has arrived, paragraphs of five sentences.
    {
        TranslationModel model(TranslationLanguage::automatic(), spanish, true);
        auto detected = std::make_shared<TranslationService>(
            std::vector<std::shared_ptr<TranslationBackend>>{apertium},
            [](const QString&) { return std::optional<QString>(QStringLiteral("en")); });
        TranslationDriver driver(&model, detected);
        struct Pending {
            qsizetype end;
            qint64 committedAt;
        };
        std::vector<Pending> pending;
        std::vector<double> latencies;
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&model, &TranslationModel::translatedTextChanged, [&] {
            const qint64 now = clock.nsecsElapsed();
            while (!pending.empty() && pending.front().end <= model.translatedUpTo()) {
                latencies.push_back(static_cast<double>(now - pending.front().committedAt) / 1e6);
                pending.erase(pending.begin());
            }
        });
        QString text;
        std::vector<qsizetype> ends;
        for (int s = 0; s < 60; ++s) {
            const QStringList words = sentences[s % sentences.size()].split(u' ');
            if (s > 0)
                text += s % 5 == 0 ? QStringLiteral("\n\n") : QStringLiteral(" ");
            if (s > 0 && s % 5 == 0)
                ends.push_back(text.size() - 2);
            const qsizetype sentenceStart = text.size();
            for (int w = 0; w < words.size(); ++w) {
                text += (w ? QStringLiteral(" ") : QString()) + words[w];
                const bool last = w + 1 == words.size();
                model.setLiveSource(text, last ? text.size() : sentenceStart, ends);
                if (last)
                    pending.push_back({text.size(), clock.nsecsElapsed()});
                QElapsedTimer pause;
                pause.start();
                while (pause.elapsed() < 20)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
        }
        QElapsedTimer wait;
        wait.start();
        while (!pending.empty() && wait.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (latencies.empty() || !pending.empty()) {
            std::fprintf(stderr, "translation: the live feed was not translated\n");
            return 1;
        }
        std::printf("live_commit_latency_p95_ms: %.1f ms\n", percentile(latencies, 0.95));
    }

    // Local model on a tiny generated model.
    {
        QTemporaryDir dir;
        const std::string folder = (dir.path() + QStringLiteral("/insight")).toStdString();
        const std::string command = std::string("'") + KR_PYTHON + "' '" + KR_TOOLS_DIR +
                                    "/make_tiny_model.py' --out '" + folder +
                                    "' --seed 11 --max-positions 32768";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "translation: the tiny model could not be made\n");
            return 1;
        }
        auto local = LocalModelBackend::forModelFolder(folder);
        const QString text = transcript(2000);
        // The first request loads the model; the figure is for a loaded one.
        runToEnd(local->translate(QStringLiteral("Hello."), english, spanish, {}));
        QElapsedTimer timer;
        timer.start();
        if (!runToEnd(local->translate(text, english, spanish, {})))
            return 1;
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        std::printf("local_model_chars_per_s: %.0f chars/s\n",
                    static_cast<double>(text.size()) / seconds);
    }
    return 0;
}
