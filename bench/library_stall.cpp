// How long the GUI thread stops answering while the library is changed over a
// slow store. A library of 10,000 sessions in an object store whose every
// call (read or write) takes 200 ms longer: sessions are renamed, deleted and
// brought back by Undo Delete, one change every 20 ms, as fast as a person
// could ask for them, until the store has them all.
// Figures:
//   gui_longest_stall_ms       the longest gap between two turns of the GUI
//                              thread's event loop from the first change until
//                              the store has the last (goal: < 50)
//   library_changes            the changes asked for
//   store_calls                the store calls they took
//   store_calls_on_gui_thread  store calls the GUI thread made meanwhile
//   changes_settled_s          from the first change until all are settled
//
// Usage: library_stall [sessions]   (default 10000)
#include "BenchSupport.h"
#include "LibraryBench.h"
#include "RecordingBench.h"
#include "StallMeter.h"

#include <KRCore/Futures.h>
#include <KRPersistence/ModelContainer.h>
#include <KRPersistence/ObjectSessionStore.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <library/LibraryViewModel.h>
#include <thread>
#include <vector>

namespace {

using namespace kr;

constexpr auto callDelay = std::chrono::milliseconds(200);
constexpr int changesOfEachKind = 10;
const Date now{800'000'000};

// An object store whose every call takes 200 ms longer once `slow`; it
// counts the calls, and those made on the GUI thread.
class SlowStore final : public bench::StoreWrapper {
public:
    using StoreWrapper::StoreWrapper;

    std::atomic<bool> slow{false};
    std::atomic<int> calls{0};
    std::atomic<int> guiThreadCalls{0};

protected:
    void around(bool, qsizetype, const std::function<void()>& call) override {
        if (slow) {
            ++calls;
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                ++guiThreadCalls;
            std::this_thread::sleep_for(callDelay);
        }
        call();
    }
};

void print(const char* name, double value, const char* unit) {
    std::printf("%s: %.1f %s\n", name, value, unit);
    std::fflush(stdout);
}

void fill(const QString& storePath, int count) {
    SessionModelContainer container(storePath, false);
    ModelContext context(container.container);
    for (int i = 0; i < count; ++i) {
        context.insert(
            bench::librarySession(i, QStringLiteral("What was said in session %1.").arg(i), {0.0}));
    }
    context.save();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = bench::librarySize(argc, argv);
    const bench::LibraryFolder folder;
    if (!folder.dir.isValid())
        return 1;
    const QString storePath = folder.store();
    fill(storePath, count);

    SessionModelContainer container(storePath, false);
    auto wrapped = std::make_unique<SlowStore>(std::make_unique<ObjectSessionStore>(
        container, folder.recordings(), QStringLiteral("local"), folder.sessions()));
    SlowStore& store = *wrapped;
    ui::LibraryViewModel library(std::move(wrapped), now);
    library.setClock([] { return now; });
    const std::vector<SessionSummary> rows = library.activeSessions();
    if (rows.size() != static_cast<size_t>(count))
        return 2;

    // Renames of some sessions, deletions of others, each deletion undone.
    std::vector<std::function<void()>> changes;
    for (int k = 0; k < changesOfEachKind; ++k) {
        const QUuid renamed = rows[static_cast<size_t>(k * 7)].id;
        const QUuid deleted = rows[static_cast<size_t>(count / 2 + k * 11)].id;
        changes.push_back([&library, renamed, k] {
            library.rename(renamed, QStringLiteral("Renamed %1").arg(k));
        });
        changes.push_back([&library, deleted] { library.deleteSession(deleted); });
        changes.push_back([&library] { library.undoDelete(); });
    }

    store.slow = true;
    bench::StallMeter meter;
    QElapsedTimer wall;
    meter.start();
    wall.start();
    size_t next = 0;
    QTimer pace;
    pace.setInterval(20);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        // The change's own time on the GUI thread counts as a stall.
        meter.tick();
        changes[next++]();
        meter.tick();
        if (next < changes.size())
            return;
        pace.stop();
        library.settled().then(&app, [&app] { app.quit(); });
    });
    pace.start();
    app.exec();
    meter.stop();
    const double settledSeconds = double(wall.elapsed()) / 1000.0;
    const int calls = store.calls;
    const int guiCalls = store.guiThreadCalls;
    store.slow = false;

    // What the store holds is what was asked for.
    for (int k = 0; k < changesOfEachKind; ++k) {
        const auto storedRecord = [&library](const QUuid& id) {
            return kr::waitForResult(library.sessionLibrary().onStore(
                [id](kr::SessionStoring& s) { return s.session(id); }));
        };
        const auto renamed = storedRecord(rows[static_cast<size_t>(k * 7)].id);
        const auto restored = storedRecord(rows[static_cast<size_t>(count / 2 + k * 11)].id);
        if (!renamed || renamed->title != QStringLiteral("Renamed %1").arg(k) || !restored ||
            restored->deletedAt)
            return 3;
    }
    if (!library.ok())
        return 4;

    print("gui_longest_stall_ms", meter.longestMs(), "ms");
    print("library_changes", double(changes.size()), "count");
    print("store_calls", calls, "count");
    print("store_calls_on_gui_thread", guiCalls, "count");
    print("changes_settled_s", settledSeconds, "s");
    return 0;
}
