// Times one library list read, summaries(), over many stored sessions with long
// transcripts, for both stores. The object store must answer from its list
// columns without loading transcripts; the file store reads every file.
//
// Usage: store_list [sessions]   (default 10000)
#include "KRPersistence/FileSessionStore.h"
#include "KRPersistence/ObjectSessionStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace kr;

namespace {

constexpr int transcriptBytes = 30 * 1024;

void print(const char* name, double ms) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, ms, std::chars_format::fixed, 1);
    std::fputs(name, stdout);
    std::fputs(": ", stdout);
    std::fwrite(buffer, 1, static_cast<size_t>(r.ptr - buffer), stdout);
    std::fputs(" ms\n", stdout);
    std::fflush(stdout);
}

template <typename F>
double timeMs(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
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

Session makeSession(int i, const QString& text) {
    return Session{.id = newUuid(),
                   .date = Date{700000000.0 + i * 60.0},
                   .title = QStringLiteral("Session %1").arg(i),
                   .transcript = text,
                   .audioFileName = QStringLiteral("rec-%1.wav").arg(i),
                   .duration = 1800.0 + i,
                   .paragraphStarts = {0.0, 42.5, 130.0},
                   .briefings = {{QStringLiteral("auto"),
                                  QStringLiteral("A short briefing of session %1.").arg(i)}},
                   .detectedType = QStringLiteral("meeting"),
                   .spokenLanguage = QStringLiteral("en")};
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return 1;

    // Seeding: a few distinct transcripts, reused, so that the time goes into
    // the stores rather than into making text.
    std::vector<QString> texts;
    for (int k = 0; k < 8; ++k)
        texts.push_back(transcript(k * 1000));

    // Object store: every meeting and its insight inserted in one transaction.
    const QString storePath = tmp.path() + "/KestrelRoom.store";
    {
        SessionModelContainer container(storePath, false);
        ModelContext context(container.container);
        for (int i = 0; i < count; ++i) {
            const Session s = makeSession(i, texts[static_cast<size_t>(i) % texts.size()]);
            auto m = std::make_shared<Meeting>(
                s.id, s.title, s.date, std::nullopt, s.duration, Vertical::corporate,
                std::nullopt, s.audioFileName, MeetingStatus::complete, s.transcript,
                s.paragraphStarts, s.deletedAt, s.isPending, std::nullopt, std::nullopt,
                std::nullopt, TextMap(), false, FlagMap(), s.detectedType, s.spokenLanguage);
            std::vector<std::shared_ptr<Insight>> insights;
            for (const auto& [kind, content] : s.briefings)
                insights.push_back(std::make_shared<Insight>(
                    newUuid(), s.date, kind, std::nullopt, content, QStringLiteral("local"), m));
            m->setInsights(std::move(insights));
            context.insert(m);
        }
        context.save();
    }

    // File store: the files written directly, without a flush per file.
    const QString sessions = tmp.path() + "/Sessions";
    QDir().mkpath(sessions);
    for (int i = 0; i < count; ++i) {
        const Session s = makeSession(i, texts[static_cast<size_t>(i) % texts.size()]);
        QFile f(sessions + '/' + uuidText(s.id) + ".json");
        if (!f.open(QIODevice::WriteOnly) || f.write(s.toJsonBytes()) < 0)
            return 1;
    }

    {
        SessionModelContainer container(storePath, false);
        ObjectSessionStore store(container, tmp.path() + "/Recordings", QStringLiteral("local"));
        std::size_t rows = 0;
        const double ms = timeMs([&] { rows = store.summaries().size(); });
        if (rows != static_cast<std::size_t>(count))
            return 2;
        print("object_store_summaries_ms", ms);
    }
    {
        FileSessionStore store(sessions, tmp.path() + "/Recordings");
        std::size_t rows = 0;
        const double ms = timeMs([&] { rows = store.summaries().size(); });
        if (rows != static_cast<std::size_t>(count))
            return 2;
        print("file_store_summaries_ms", ms);
    }
    return 0;
}
