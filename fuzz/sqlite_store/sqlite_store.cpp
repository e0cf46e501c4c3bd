// A store file: opening refuses it (ModelContainerError, or SQLite's own
// error for a file it cannot open), or every session the list shows loads
// (the list also leaves out rows whose title is not text, by its column
// rules); a read that fails says so instead of passing for an empty store.
#include "FuzzSupport.h"
#include "KRPersistence/ModelContainer.h"
#include "KRPersistence/ObjectSessionStore.h"
#include "KRPersistence/Sqlite.h"

#include <QFile>
#include <algorithm>
#include <set>

using namespace kr;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString folder = kr::fuzz::freshScratchFolder(QStringLiteral("store"));
    const QString path = kr::fuzz::writeScratch(QStringLiteral("store/KestrelRoom.store"),
                                                kr::fuzz::bytes(data, size));
    try {
        SessionModelContainer container(path, false);
        ObjectSessionStore store(container, folder + QStringLiteral("/Recordings"),
                                 QStringLiteral("local"), folder + QStringLiteral("/Sessions"));
        const auto sessions = store.load();
        const bool loadFailed = store.lastReadFailed();
        const auto rows = store.summaries();
        const bool listFailed = store.lastReadFailed();
        if (!loadFailed && !listFailed) {
            std::set<QUuid> loaded, listed;
            for (const auto& s : sessions)
                loaded.insert(s.id);
            for (const auto& r : rows)
                listed.insert(r.id);
            kr::fuzz::expect(
                std::includes(loaded.begin(), loaded.end(), listed.begin(), listed.end()),
                "a listed session that load() does not give");
        }
        for (const auto& r : rows)
            (void)store.session(r.id);
    } catch (const ModelContainerError&) {
    } catch (const sqlite::Error&) {
    }
    return 0;
}
