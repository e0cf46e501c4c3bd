#include "KRPersistence/ObjectSessionStore.h"

#include "KRCore/AppFolders.h"
#include "KRPersistence/RecordingFiles.h"

#include <exception>

namespace kr {

namespace {

QByteArray idList(const QSet<QUuid>& ids) {
    nlohmann::json j = nlohmann::json::array();
    for (const QUuid& id : ids)
        j.push_back(uuidText(id).toStdString());
    return QByteArray::fromStdString(j.dump());
}

// The set as one bound JSON array, expanded by SQLite: one statement for any
// number of sessions, and no value ever spliced into the SQL text.
constexpr const char* idInList = "id IN (SELECT value FROM json_each(?1))";

} // namespace

ObjectSessionStore::ObjectSessionStore(const SessionModelContainer& container,
                                       std::optional<QString> recordingsDirectory,
                                       QString modelIdentifier,
                                       std::optional<QString> sessionsDirectory)
    : container_(container.container), recordingsDirectory_(std::move(recordingsDirectory)),
      modelIdentifier_(std::move(modelIdentifier)),
      keptAsFiles_(std::move(sessionsDirectory), recordingsDirectory_) {
    const auto& configurations = container_->configurations();
    if (!configurations.empty() && !configurations.front().isStoredInMemoryOnly)
        storeURL_ = configurations.front().url;
}

ObjectSessionStore::~ObjectSessionStore() = default;

QString ObjectSessionStore::defaultRecordingsDirectory() {
    return AppFolders::appSubfolder(QStringLiteral("KestrelRoom/Recordings"));
}

Session ObjectSessionStore::session(const Meeting& m) {
    TextMap briefings;
    for (const auto& insight : m.insights())
        briefings[insight->kind()] = insight->content();
    return Session(m.id(), m.startedAt(), m.title(), m.notes().value_or(QString()),
                   m.audioFileName(), m.duration(), m.paragraphStarts(), m.deletedAt(),
                   m.isPending(), std::move(briefings), m.translationSource(),
                   m.translationTarget(), m.translatedTranscript(), m.translatedBriefings(),
                   m.translatedTranscriptRefined(), m.translatedBriefingsRefined(),
                   m.detectedType(), m.spokenLanguage());
}

std::vector<Session> ObjectSessionStore::load() {
    std::vector<Session> out;
    try {
        ModelContext context(container_);
        const auto meetings = context.fetchMeetings({std::nullopt, true, std::nullopt});
        out.reserve(meetings.size());
        for (const auto& m : meetings)
            out.push_back(session(*m));
    } catch (const std::exception&) {
        out.clear();
    }
    return out;
}

void ObjectSessionStore::save(const Session& original) {
    const Session s = original.withFiniteNumbers();
    try {
        ModelContext context(container_);
        auto found = context.fetchMeetings({std::vector<QUuid>{s.id()}, false, 1});
        std::shared_ptr<Meeting> m;
        if (found.empty()) {
            m = std::make_shared<Meeting>(
                s.id(), s.title, s.date(), std::nullopt, 0, Vertical::corporate, std::nullopt,
                std::nullopt, MeetingStatus::complete, std::nullopt, std::vector<double>(),
                std::nullopt, false, std::nullopt, std::nullopt, std::nullopt, TextMap(), false,
                FlagMap(), std::nullopt, std::nullopt);
            context.insert(m);
        } else {
            m = found.front();
        }
        // id, startedAt and the attributes a session does not carry stay as stored.
        m->setTitle(s.title);
        m->setAudioFileName(s.audioFileName);
        m->setDuration(s.duration);
        m->setDeletedAt(s.deletedAt);
        m->setIsPending(s.isPending);
        m->setNotes(s.transcript);
        m->setParagraphStarts(s.paragraphStarts);
        m->setTranslationSource(s.translationSource);
        m->setTranslationTarget(s.translationTarget);
        m->setTranslatedTranscript(s.translatedTranscript);
        m->setTranslatedBriefings(s.translatedBriefings);
        m->setTranslatedTranscriptRefined(s.translatedTranscriptRefined);
        m->setTranslatedBriefingsRefined(s.translatedBriefingsRefined);
        m->setDetectedType(s.detectedType);
        m->setSpokenLanguage(s.spokenLanguage);

        for (const auto& insight : m->insights())
            context.remove(insight);
        std::vector<std::shared_ptr<Insight>> insights;
        insights.reserve(s.briefings.size());
        for (const auto& [kind, content] : s.briefings)
            insights.push_back(std::make_shared<Insight>(newUuid(), s.date(), kind, std::nullopt,
                                                         content, modelIdentifier_, m));
        m->setInsights(std::move(insights));
        context.save();
        setLastWriteError(std::nullopt);
        // A session once kept as a file stays current there too, so the file
        // never holds an older version than the store.
        if (keptAsFile_.contains(s.id()))
            keptAsFiles_.save(s);
        return;
    } catch (const std::exception&) {
        // A failed save leaves the stored session as it was.
    }
    keptAsFiles_.save(s);
    keptAsFile_.insert(s.id());
    setLastWriteError(keptAsFiles_.lastWriteError() ? StoreWriteError::notWritten
                                                    : StoreWriteError::keptAsFile);
}

void ObjectSessionStore::deleteSession(const QUuid& id) {
    deleteSessions(QSet<QUuid>{id});
}

std::optional<Session> ObjectSessionStore::session(const QUuid& id) {
    try {
        ModelContext context(container_);
        const auto found = context.fetchMeetings({std::vector<QUuid>{id}, false, 1});
        if (!found.empty())
            return session(*found.front());
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::vector<SessionSummary> ObjectSessionStore::summaries() {
    if (auto rows = listRows())
        return std::move(*rows);
    std::vector<SessionSummary> out;
    for (const Session& s : load())
        out.push_back(s.summary());
    return out;
}

void ObjectSessionStore::removeRecordings(const std::vector<QString>& names) const {
    for (const QString& name : names)
        recordings::removeRecording(recordingsDirectory_, name);
}

void ObjectSessionStore::deleteSessions(const QSet<QUuid>& ids) {
    setLastWriteError(std::nullopt);
    if (ids.isEmpty())
        return;
    const QByteArray idJson = idList(ids);
    // Side channel: read the recording names and delete the rows in one
    // transaction; the files go only after it committed.
    const auto names = withColumns<std::vector<QString>>([&](sqlite::Database& db) {
        sqlite::Transaction tx(db);
        std::vector<QString> found;
        sqlite::Statement read =
            db.prepare(std::string("SELECT audioFileName FROM Meeting WHERE ") + idInList);
        read.bind(1, idJson);
        while (read.step()) {
            if (auto name = read.textIfText(0))
                found.push_back(std::move(*name));
        }
        sqlite::Statement del = db.prepare(std::string("DELETE FROM Meeting WHERE ") + idInList);
        del.bind(1, idJson);
        del.run();
        tx.commit();
        return found;
    });
    if (names) {
        removeRecordings(*names);
        return;
    }
    try {
        ModelContext context(container_);
        const auto meetings =
            context.fetchMeetings({std::vector<QUuid>(ids.begin(), ids.end()), false, {}});
        if (meetings.empty())
            return;
        std::vector<QString> doomed;
        for (const auto& m : meetings) {
            if (const auto& name = m->audioFileName())
                doomed.push_back(*name);
            context.remove(m);
        }
        context.save();
        removeRecordings(doomed);
    } catch (const std::exception&) {
        // The rows stay, and so do their recordings.
        setLastWriteError(StoreWriteError::notWritten);
    }
}

void ObjectSessionStore::setDeletedAt(std::optional<Date> date, const QSet<QUuid>& ids) {
    setLastWriteError(std::nullopt);
    if (ids.isEmpty())
        return;
    const auto done = withColumns<bool>([&](sqlite::Database& db) {
        sqlite::Statement st =
            db.prepare(std::string("UPDATE Meeting SET deletedAt = ?2 WHERE ") + idInList);
        st.bind(1, idList(ids));
        if (date)
            st.bind(2, date->secondsSinceReference);
        else
            st.bindNull(2);
        st.run();
        return true;
    });
    if (done)
        return;
    try {
        ModelContext context(container_);
        const auto meetings =
            context.fetchMeetings({std::vector<QUuid>(ids.begin(), ids.end()), false, {}});
        if (meetings.empty())
            return;
        for (const auto& m : meetings)
            m->setDeletedAt(date);
        context.save();
    } catch (const std::exception&) {
        setLastWriteError(StoreWriteError::notWritten);
    }
}

// --- the second connection ---

sqlite::Database* ObjectSessionStore::columns() {
    if (columnsState_ == ColumnsState::notOpened) {
        columnsState_ = ColumnsState::unavailable;
        if (storeURL_) {
            try {
                auto db = std::make_unique<sqlite::Database>(
                    sqlite::Database::openFile(*storeURL_, sqlite::Database::Mode::readWrite));
                // The columns are read by name; only a file of the schema this
                // program knows qualifies.
                if (db->userVersion() == SessionModelContainer::schema().version().storedValue()) {
                    columns_ = std::move(db);
                    columnsState_ = ColumnsState::open;
                }
            } catch (const std::exception&) {
            }
        }
    }
    return columnsState_ == ColumnsState::open ? columns_.get() : nullptr;
}

template <typename R>
std::optional<R> ObjectSessionStore::withColumns(const std::function<R(sqlite::Database&)>& body) {
    sqlite::Database* db = columns();
    if (!db)
        return std::nullopt;
    try {
        return body(*db);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::vector<SessionSummary>> ObjectSessionStore::listRows() {
    return withColumns<std::vector<SessionSummary>>([](sqlite::Database& db) {
        std::vector<SessionSummary> rows;
        sqlite::Statement st =
            db.prepare("SELECT id, title, startedAt, audioFileName, duration, deletedAt, "
                       "isPending, detectedType FROM Meeting ORDER BY startedAt DESC, id");
        while (st.step()) {
            const auto idText = st.textIfText(0);
            const auto id = idText ? uuidFromText(*idText) : std::nullopt;
            auto title = st.textIfText(1);
            const auto startedAt = st.numberIfNumber(2);
            if (!id || !title || !startedAt)
                continue;
            const auto deletedAt = st.numberIfNumber(5);
            const bool isPending =
                st.columnType(6) == sqlite::ColumnType::integer && st.columnInt(6) != 0;
            rows.emplace_back(*id, Date{*startedAt}, std::move(*title), st.textIfText(3),
                              st.numberIfNumber(4).value_or(0),
                              deletedAt ? std::optional<Date>(Date{*deletedAt}) : std::nullopt,
                              isPending, st.textIfText(7));
        }
        return rows;
    });
}

} // namespace kr
