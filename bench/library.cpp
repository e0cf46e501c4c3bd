// Prints "name: value unit" lines:
// - library_open_ms_10k: from an opened object store holding 10,000 sessions
//   with 30 KB transcripts (500 of them in Recently Deleted, 20 expired) to
//   filled list models: the library's list read, the purge of the expired
//   deletions, the library list's adapter and the Recently Deleted table's
//   rows built (median of 5; goal: < 300);
// - library_store_open_ms_10k: opening that store file, its integrity check
//   included (median of 5), which the application pays before the above;
// - delete_undo_ms_10k: a soft delete of one session and its undo at 10,000
//   rows as the GUI thread pays for them, adapter signals included; the store
//   writes run on the library's store actor (median of 21; goal: < 20).
//
// Usage: library [sessions]   (default 10000)
#include "BenchSupport.h"
#include "KRPersistence/ModelContainer.h"
#include "KRPersistence/ObjectSessionStore.h"
#include "LibraryBench.h"
#include "deleted/DeletedRowsModel.h"
#include "library/ActiveSessionsModel.h"
#include "library/LibraryViewModel.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace kr;
using kr::bench::Clock;

namespace {

constexpr int transcriptBytes = 30 * 1024;
constexpr double day = 86'400;
const Date now{800'000'000};

void print(const char* name, double value, const char* unit) {
    char buffer[64];
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    std::printf("%s: %.*s %s\n", name, static_cast<int>(r.ptr - buffer), buffer, unit);
    std::fflush(stdout);
}

double msSince(Clock::time_point start) {
    return kr::bench::secondsSince(start) * 1000.0;
}

QString transcript(int seed) {
    QString text;
    text.reserve(transcriptBytes + 64);
    int n = seed;
    while (text.size() < transcriptBytes) {
        text +=
            QStringLiteral("Paragraph %1 of the meeting, with words that vary a little. ").arg(n++);
        if (n % 7 == 0)
            text += QStringLiteral("\n\n");
    }
    text.truncate(transcriptBytes);
    return text;
}

std::shared_ptr<Meeting> meeting(int i, const QString& text, std::optional<Date> deletedAt) {
    auto m = bench::librarySession(i, text, {0.0, 42.5, 130.0}, deletedAt);
    m->setInsights({std::make_shared<Insight>(newUuid(), m->startedAt(), QStringLiteral("auto"),
                                              std::nullopt, QStringLiteral("A short briefing."),
                                              QStringLiteral("local"), m)});
    return m;
}

// Sessions deleted more than 30 days ago, for the purge at opening to remove.
void addExpired(const std::shared_ptr<ModelContainer>& container, int count) {
    ModelContext context(container);
    for (int i = 0; i < count; ++i)
        context.insert(meeting(-1 - i, QStringLiteral("short"), now.addingSeconds(-40 * day)));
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
    const QString recordings = folder.recordings();
    const QString sessions = folder.sessions();

    {
        std::vector<QString> texts;
        for (int k = 0; k < 8; ++k)
            texts.push_back(transcript(k * 1000));
        SessionModelContainer container(storePath, false);
        ModelContext context(container.container);
        for (int i = 0; i < count; ++i) {
            const std::optional<Date> deletedAt =
                i % 20 == 0 ? std::optional(now.addingSeconds(-(i % 29) * day)) : std::nullopt;
            context.insert(meeting(i, texts[static_cast<size_t>(i) % texts.size()], deletedAt));
        }
        context.save();
    }

    std::vector<double> storeOpen, libraryOpen;
    for (int run = 0; run < 5; ++run) {
        auto start = Clock::now();
        SessionModelContainer container(storePath, false);
        storeOpen.push_back(msSince(start));
        addExpired(container.container, 20);
        auto store = std::make_unique<ObjectSessionStore>(container, recordings,
                                                          QStringLiteral("local"), sessions);
        start = Clock::now();
        ui::LibraryViewModel library(std::move(store), now);
        ui::ActiveSessionsModel active(library);
        ui::DeletedRowsModel deleted(library);
        libraryOpen.push_back(msSince(start));
        if (library.sessions().size() != static_cast<size_t>(count) ||
            active.rowCount() + deleted.rowCount() != count)
            return 2;
    }
    print("library_open_ms_10k", kr::bench::median(libraryOpen), "ms");
    print("library_store_open_ms_10k", kr::bench::median(storeOpen), "ms");

    {
        SessionModelContainer container(storePath, false);
        ui::LibraryViewModel library(std::make_unique<ObjectSessionStore>(
                                         container, recordings, QStringLiteral("local"), sessions),
                                     now);
        ui::ActiveSessionsModel active(library);
        ui::DeletedRowsModel deleted(library);
        library.setClock([] { return now; });
        const auto rows = library.activeSessions();
        const QUuid victim = rows[rows.size() / 2].id;
        library.setSelection(victim);
        std::vector<double> times;
        for (int i = 0; i < 21; ++i) {
            const auto start = Clock::now();
            library.deleteSession(victim);
            library.undoDelete();
            times.push_back(msSince(start));
            library.setSelection(victim);
        }
        if (active.rowCount() != static_cast<int>(rows.size()) || !library.ok())
            return 3;
        print("delete_undo_ms_10k", kr::bench::median(times), "ms");
    }
    return 0;
}
