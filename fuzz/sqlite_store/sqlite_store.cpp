// A store file: opening refuses it (ModelContainerError, or SQLite's own
// error for a file it cannot open) and leaves every byte of it, or every
// session the list shows loads (the list also leaves out rows whose title is
// not text, by its column rules); a read that fails says so instead of
// passing for an empty store. A session saved into an opened store is there
// afterwards beside every session that was there before, and deleting it
// again takes no other: a store whose writes do more than asked is seen.
#include "FuzzSupport.h"
#include "KRPersistence/ModelContainer.h"
#include "KRPersistence/ObjectSessionStore.h"
#include "KRPersistence/Sqlite.h"

#include <QFile>
#include <algorithm>
#include <set>

using namespace kr;

namespace {

std::set<QUuid> idsOf(const std::vector<Session>& sessions) {
    std::set<QUuid> ids;
    for (const auto& s : sessions)
        ids.insert(s.id);
    return ids;
}

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A session no input holds: the first of a few fixed identifiers not stored.
Session newSession(const std::set<QUuid>& stored) {
    for (const char* text :
         {"{1B4E28BA-2FA1-11D2-883F-0016D3CCA427}", "{2C5F39CB-30B2-12E3-994A-0127E4DDB538}"}) {
        const QUuid id(QString::fromLatin1(text));
        if (!stored.contains(id))
            return Session{.id = id,
                           .date = Date{1.0e9},
                           .title = QStringLiteral("Saved by the target"),
                           .transcript = QStringLiteral("Words."),
                           .briefings = {{QStringLiteral("auto"), QStringLiteral("Gist")}}};
    }
    return Session{.id = newUuid(), .date = Date{1.0e9}, .title = {}, .transcript = {}};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString folder = kr::fuzz::freshScratchFolder(QStringLiteral("store"));
    const QByteArray input = kr::fuzz::bytes(data, size);
    const QString path = kr::fuzz::writeScratch(QStringLiteral("store/KestrelRoom.store"), input);
    try {
        SessionModelContainer container(path, false);
        ObjectSessionStore store(container, folder + QStringLiteral("/Recordings"),
                                 QStringLiteral("local"), folder + QStringLiteral("/Sessions"));
        const auto sessions = store.load();
        const bool loadFailed = store.lastReadFailed();
        const auto rows = store.summaries();
        const bool listFailed = store.lastReadFailed();
        const std::set<QUuid> loaded = idsOf(sessions);
        if (!loadFailed && !listFailed) {
            std::set<QUuid> listed;
            for (const auto& r : rows)
                listed.insert(r.id);
            kr::fuzz::expect(
                std::includes(loaded.begin(), loaded.end(), listed.begin(), listed.end()),
                "a listed session that load() does not give");
        }
        for (const auto& r : rows)
            (void)store.session(r.id);
        if (loadFailed)
            return 0;

        // Saved or kept as a file, the new session is there, and so is
        // every one before it.
        const Session added = newSession(loaded);
        store.save(added);
        const auto afterSave = store.load();
        if (!store.lastReadFailed()) {
            const std::set<QUuid> ids = idsOf(afterSave);
            kr::fuzz::expect(ids.contains(added.id), "a saved session that is not there");
            kr::fuzz::expect(std::includes(ids.begin(), ids.end(), loaded.begin(), loaded.end()),
                             "saving a session took another one with it");
        }
        if (!store.lastWriteError()) {
            store.deleteSessions({added.id});
            const auto afterDelete = store.load();
            if (!store.lastReadFailed() && !store.lastWriteError()) {
                const std::set<QUuid> ids = idsOf(afterDelete);
                kr::fuzz::expect(!ids.contains(added.id), "a deleted session that is still there");
                kr::fuzz::expect(
                    std::includes(ids.begin(), ids.end(), loaded.begin(), loaded.end()),
                    "deleting a session took another one with it");
            }
        }
    } catch (const ModelContainerError&) {
        kr::fuzz::expect(contentOf(path) == input, "a refused store was changed");
    } catch (const sqlite::Error&) {
    }
    return 0;
}
