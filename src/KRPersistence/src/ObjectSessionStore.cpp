/*
 * Stores sessions as Meeting and Insight rows in SQLite and falls back to one file per session
 * when a write to the database fails. Whole sessions go through model objects in a fresh context,
 * while lists, deletions and partial changes use SQL directly. Two collections link the two
 * places: keptAsFile_ holds the ids that may have a file, and waiting_ holds the sessions the
 * database has not taken yet, which reads add to their results. An id in waiting_ is also in
 * keptAsFile_. Partial changes fall back to a whole save, and takeBackKeptSessions() moves kept
 * files into the database.
 */
#include "KRPersistence/ObjectSessionStore.h"

#include "JsonColumns.h"
#include "KRPersistence/RecordingFiles.h"

#include <QFile>
#include <algorithm>
#include <exception>

namespace kr {

namespace {

// The ids use the same uuidText() form that the other statements here bind for an id, because
// SQLite compares them as text. An empty set gives "[]", which matches no row.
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

// The file store is built from the member recordingsDirectory_, since the parameter of that name
// has been moved from by then. The member must therefore be declared before keptAsFiles_ in the
// class.
ObjectSessionStore::ObjectSessionStore(const SessionModelContainer& container,
                                       std::optional<QString> recordingsDirectory,
                                       QString modelIdentifier,
                                       std::optional<QString> sessionsDirectory)
    : container_(container.container), recordingsDirectory_(std::move(recordingsDirectory)),
      modelIdentifier_(std::move(modelIdentifier)),
      keptAsFiles_(std::move(sessionsDirectory), recordingsDirectory_) {
    // Only the first configuration counts. Without one, or with a store held in memory, storePath_
    // is not assigned.
    const auto& configurations = container_->configurations();
    if (!configurations.empty() && !configurations.front().isStoredInMemoryOnly)
        storePath_ = configurations.front().path;
}

ObjectSessionStore::~ObjectSessionStore() = default;

// Flattens a meeting and its insights into a plain value. Briefings are keyed by kind, so if two
// insights share a kind, the one visited last wins. Absent notes become an empty transcript.
Session ObjectSessionStore::session(const Meeting& m) {
    TextMap briefings;
    for (const auto& insight : m.insights())
        briefings[insight->kind()] = insight->content();
    return Session{.id = m.id(),
                   .date = m.startedAt(),
                   .title = m.title(),
                   .transcript = m.notes().value_or(QString()),
                   .audioFileName = m.audioFileName(),
                   .duration = m.duration(),
                   .paragraphStarts = m.paragraphStarts(),
                   .deletedAt = m.deletedAt(),
                   .isPending = m.isPending(),
                   .briefings = std::move(briefings),
                   .translationSource = m.translationSource(),
                   .translationTarget = m.translationTarget(),
                   .translatedTranscript = m.translatedTranscript(),
                   .translatedBriefings = m.translatedBriefings(),
                   .translatedTranscriptRefined = m.translatedTranscriptRefined(),
                   .translatedBriefingsRefined = m.translatedBriefingsRefined(),
                   .detectedType = m.detectedType(),
                   .spokenLanguage = m.spokenLanguage()};
}

// Returns the stored sessions together with those still waiting. After a failed read the waiting
// ones are still returned, so a caller must ask for the read failure separately and not infer it
// from an empty list.
std::vector<Session> ObjectSessionStore::load() {
    std::vector<Session> out;
    // A fetch that fails says so: the sessions the list shows are still there,
    // and an empty answer would pass for an empty library.
    setLastReadFailed(false);
    try {
        ModelContext context(container_);
        const auto meetings = context.fetchMeetings({std::nullopt, true, std::nullopt});
        out.reserve(meetings.size());
        for (const auto& m : meetings)
            out.push_back(session(*m));
    } catch (const std::exception&) {
        // The failure may come after some meetings were converted, and a partial list must not
        // pass for the whole one.
        out.clear();
        setLastReadFailed(true);
    }
    if (waiting_.empty())
        return out;
    // The ids are collected before the loop adds anything. A session the fetch returned is not
    // added again from waiting_, so no id appears twice.
    std::set<QUuid> stored;
    for (const Session& s : out)
        stored.insert(s.id);
    // Named, not bound: the lambda below captures them.
    for (const auto& entry : waiting_) {
        const QUuid& id = entry.first;
        const Session& kept = entry.second;
        if (stored.contains(id))
            continue;
        // Newest first, as the store lists them.
        auto at = std::find_if(out.begin(), out.end(), [&](const Session& s) {
            return s.date.secondsSinceReference < kept.date.secondsSinceReference;
        });
        out.insert(at, kept);
    }
    return out;
}

// Updates the meeting with this id or creates it, then replaces its briefings. Any standard
// exception turns into false, and the callers decide what happens to the session then.
bool ObjectSessionStore::writeToStore(const Session& s) {
    try {
        ModelContext context(container_);
        auto found = context.fetchMeetings({std::vector<QUuid>{s.id}, false, 1});
        std::shared_ptr<Meeting> m;
        if (found.empty()) {
            // Most of these values are placeholders that the setters below overwrite. The id, the
            // date, the vertical and the status are final here, because no setter follows for
            // them.
            m = std::make_shared<Meeting>(
                s.id, s.title, s.date, std::nullopt, 0, Vertical::corporate, std::nullopt,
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

        // Briefings are replaced as a whole: the old insights are removed and new ones made with
        // fresh ids. An insight's id therefore does not survive a save of its session.
        for (const auto& insight : m->insights())
            context.remove(insight);
        std::vector<std::shared_ptr<Insight>> insights;
        insights.reserve(s.briefings.size());
        // Each insight takes the session's date as its creation date and has no template. The
        // meeting must exist before this step, since the insight links to it.
        for (const auto& [kind, content] : s.briefings)
            insights.push_back(std::make_shared<Insight>(newUuid(), s.date, kind, std::nullopt,
                                                         content, modelIdentifier_, m));
        m->setInsights(std::move(insights));
        context.save();
        return true;
    } catch (const std::exception&) {
        // A failed save leaves the stored session as it was.
        return false;
    }
}

// Tries the database first and turns to a file only if that fails. Numbers are made finite once,
// before either write, so both places receive the same values.
void ObjectSessionStore::save(const Session& original) {
    const Session s = original.withFiniteNumbers();
    if (writeToStore(s)) {
        setLastWriteError(std::nullopt);
        // The database now has the current version, so reads no longer need the copy in memory.
        // The id stays in keptAsFile_, because its file still exists and must follow later saves.
        waiting_.erase(s.id);
        // A session once kept as a file stays current there too, so the file
        // never holds an older version than the store.
        if (keptAsFile_.contains(s.id))
            keptAsFiles_.save(s);
        return;
    }
    // The file must be written before its error is read below. If that write fails too, the result
    // is notWritten, but waiting_ still holds the session, so reads in this run go on finding it.
    keptAsFiles_.save(s);
    keptAsFile_.insert(s.id);
    waiting_.insert_or_assign(s.id, s);
    setLastWriteError(keptAsFiles_.lastWriteError() ? StoreWriteError::notWritten
                                                    : StoreWriteError::keptAsFile);
}

// Tries to move each session file into the database. Returns how many were merged and how many
// were newly found to be still waiting.
ObjectSessionStore::KeptSessions ObjectSessionStore::takeBackKeptSessions() {
    KeptSessions outcome;
    for (const Session& kept : keptAsFiles_.load()) {
        const Session s = kept.withFiniteNumbers();
        // The path is taken before the attempt. The conditions below run from left to right and
        // stop at the first failure: write, read back, compare, and only then remove the file. A
        // read that finds nothing gives an empty optional, which is unequal to any session.
        const QString file = keptAsFiles_.filePath(s.id);
        // The file goes only when the store gives back what it holds.
        if (writeToStore(s) && session(s.id) == s && QFile::remove(file)) {
            ++outcome.merged;
            continue;
        }
        // Counts only ids not yet known as kept. If one of two files merges and the other fails,
        // the result is merged 1 and waiting 1; a second call in which that file fails again
        // reports waiting 0.
        if (!keptAsFile_.contains(s.id))
            ++outcome.waiting;
        keptAsFile_.insert(s.id);
        waiting_.insert_or_assign(s.id, s);
    }
    return outcome;
}

// Narrows a request to the ids that need work in the file store too. It asks keptAsFile_ and not
// waiting_, since a session may already be in the database and still have a file.
QSet<QUuid> ObjectSessionStore::keptAmong(const QSet<QUuid>& ids) const {
    QSet<QUuid> kept;
    for (const QUuid& id : ids)
        if (keptAsFile_.contains(id))
            kept.insert(id);
    return kept;
}

void ObjectSessionStore::deleteSession(const QUuid& id) {
    deleteSessions(QSet<QUuid>{id});
}

// The database is asked first and waiting_ second, also after a failed read. A session can thus be
// returned while the read failure stays set.
std::optional<Session> ObjectSessionStore::session(const QUuid& id) {
    setLastReadFailed(false);
    try {
        ModelContext context(container_);
        const auto found = context.fetchMeetings({std::vector<QUuid>{id}, false, 1});
        if (!found.empty())
            return session(*found.front());
    } catch (const std::exception&) {
        setLastReadFailed(true);
    }
    if (const auto kept = waiting_.find(id); kept != waiting_.end())
        return kept->second;
    return std::nullopt;
}

// The light counterpart of load(): it reads only the columns a list needs, without transcripts or
// briefings, and reports failure in the same way.
std::vector<SessionSummary> ObjectSessionStore::summaries() {
    std::vector<SessionSummary> rows;
    setLastReadFailed(false);
    try {
        rows = listRows();
    } catch (const std::exception&) {
        rows.clear();
        setLastReadFailed(true);
    }
    return withWaiting(std::move(rows));
}

std::vector<SessionSummary>
ObjectSessionStore::withWaiting(std::vector<SessionSummary> rows) const {
    // Uses the same rules as load(): a row that was read wins over the waiting copy, and a missing
    // one goes before the first older row. Since inserting keeps the order, each further entry can
    // be placed the same way.
    for (const auto& entry : waiting_) {
        const QUuid& id = entry.first;
        const Session& kept = entry.second;
        const bool stored = std::any_of(rows.begin(), rows.end(),
                                        [&](const SessionSummary& r) { return r.id == id; });
        if (stored)
            continue;
        auto at = std::find_if(rows.begin(), rows.end(), [&](const SessionSummary& r) {
            return r.date.secondsSinceReference < kept.date.secondsSinceReference;
        });
        rows.insert(at, kept.summary());
    }
    return rows;
}

void ObjectSessionStore::removeRecordings(const std::vector<QString>& names) const {
    for (const QString& name : names)
        recordings::removeRecording(recordingsDirectory_, name);
}

// Deletes in three steps: rows, recordings, then kept files. Each step starts only after the
// database has committed, so a failed deletion leaves the rows with their recordings. An empty set
// only clears the last write error.
void ObjectSessionStore::deleteSessions(const QSet<QUuid>& ids) {
    setLastWriteError(std::nullopt);
    if (ids.isEmpty())
        return;
    const QByteArray idJson = idList(ids);
    // The recording names are read and the rows deleted in one transaction;
    // the files go only after it committed.
    std::vector<QString> names;
    try {
        sqlite::Database& db = container_->database();
        sqlite::Transaction tx(db);
        // The names must be read before the DELETE, because afterwards nothing tells which
        // recordings belonged to the rows. Rows without a text in this column add no name.
        sqlite::Statement read =
            db.prepare(std::string("SELECT audioFileName FROM Meeting WHERE ") + idInList);
        read.bind(1, idJson);
        while (read.step()) {
            if (auto name = read.textIfText(0))
                names.push_back(std::move(*name));
        }
        sqlite::Statement del = db.prepare(std::string("DELETE FROM Meeting WHERE ") + idInList);
        del.bind(1, idJson);
        del.run();
        tx.commit();
    } catch (const std::exception&) {
        // The rows stay, and so do their recordings.
        setLastWriteError(StoreWriteError::notWritten);
        return;
    }
    removeRecordings(names);
    // Once the rows are gone, so are the files of sessions kept as files (and
    // their recordings): a deleted session never comes back at the next start.
    const QSet<QUuid> kept = keptAmong(ids);
    if (kept.isEmpty())
        return;
    keptAsFiles_.deleteSessions(kept);
    // On failure the ids stay in both collections, so the sessions still count as kept and a later
    // deletion tries their files again. The error is reported although the rows are already gone.
    if (keptAsFiles_.lastWriteError()) {
        setLastWriteError(StoreWriteError::notWritten);
        return;
    }
    for (const QUuid& id : kept) {
        keptAsFile_.erase(id);
        waiting_.erase(id);
    }
}

// Sets or, with nullopt, clears the deletion date of all the given sessions in one UPDATE, so
// either every matching row changes or none does. Ids without a row are no error, since their
// session may exist only as a file.
void ObjectSessionStore::setDeletedAt(std::optional<Date> date, const QSet<QUuid>& ids) {
    setLastWriteError(std::nullopt);
    if (ids.isEmpty())
        return;
    try {
        sqlite::Statement st = container_->database().prepare(
            std::string("UPDATE Meeting SET deletedAt = ?2 WHERE ") + idInList);
        st.bind(1, idList(ids));
        // Clearing is written as NULL, which listRows() reads back as no date.
        if (date)
            st.bind(2, date->secondsSinceReference);
        else
            st.bindNull(2);
        st.run();
    } catch (const std::exception&) {
        setLastWriteError(StoreWriteError::notWritten);
        return;
    }
    // The files of sessions kept as files carry the same date, so the next
    // start takes back what the user last chose.
    const QSet<QUuid> kept = keptAmong(ids);
    if (kept.isEmpty())
        return;
    keptAsFiles_.setDeletedAt(date, kept);
    if (keptAsFiles_.lastWriteError())
        setLastWriteError(StoreWriteError::notWritten);
    // The copies in memory change even if the files could not be written, so reads in this run
    // show the chosen date. A kept session that the database already holds has no copy here and is
    // passed over.
    for (const QUuid& id : kept)
        if (auto w = waiting_.find(id); w != waiting_.end())
            w->second.deletedAt = date;
}

// Reads summaries straight from SQL without building model objects. The id as second sort key
// gives sessions with the same start a fixed order. Errors are thrown on to summaries().
std::vector<SessionSummary> ObjectSessionStore::listRows() {
    std::vector<SessionSummary> rows;
    sqlite::Statement st = container_->database().prepare(
        "SELECT id, title, startedAt, audioFileName, duration, deletedAt, isPending, "
        "detectedType FROM Meeting ORDER BY startedAt DESC, id");
    while (st.step()) {
        // The column numbers below follow the order of the SELECT list, from 0 for id to 7 for
        // detectedType, so a change there must be made here too.
        const auto idText = st.textIfText(0);
        const auto id = idText ? uuidFromText(*idText) : std::nullopt;
        auto title = st.textIfText(1);
        const auto startedAt = st.numberIfNumber(2);
        // A row without a readable id, title or start is left out, so one such row does not cost
        // the caller the whole list.
        if (!id || !title || !startedAt)
            continue;
        const auto deletedAt = st.numberIfNumber(5);
        // Only an integer other than 0 counts as pending; NULL or a value of another type reads as
        // false.
        const bool isPending =
            st.columnType(6) == sqlite::ColumnType::integer && st.columnInt(6) != 0;
        rows.push_back(SessionSummary{.id = *id,
                                      .date = Date{*startedAt},
                                      .title = std::move(*title),
                                      .audioFileName = st.textIfText(3),
                                      .duration = st.numberIfNumber(4).value_or(0),
                                      .deletedAt = deletedAt ? std::optional<Date>(Date{*deletedAt})
                                                             : std::nullopt,
                                      .isPending = isPending,
                                      .detectedType = st.textIfText(7)});
    }
    return rows;
}

// --- writing what changed ---

namespace {

// The Meeting columns a session's fields are kept in, in the order their
// assignments and parameters are written. Only these constants reach the SQL.
struct ChangedColumn {
    SessionChanges::Field field;
    const char* column;
};
// Both loops in writeChanges() walk this table, one to number the parameters and one to bind them,
// so its order ties the two together. The transcript and the briefings are absent because they are
// written separately. A new column needs an entry here and a case in bindField().
constexpr ChangedColumn changedColumns[] = {
    {SessionChanges::title, "title"},
    {SessionChanges::audioFileName, "audioFileName"},
    {SessionChanges::duration, "duration"},
    {SessionChanges::paragraphStarts, "paragraphStarts"},
    {SessionChanges::deletedAt, "deletedAt"},
    {SessionChanges::isPending, "isPending"},
    {SessionChanges::translationSource, "translationSource"},
    {SessionChanges::translationTarget, "translationTarget"},
    {SessionChanges::translatedTranscript, "translatedTranscript"},
    {SessionChanges::translatedBriefings, "translatedBriefings"},
    {SessionChanges::translatedTranscriptRefined, "translatedTranscriptRefined"},
    {SessionChanges::translatedBriefingsRefined, "translatedBriefingsRefined"},
    {SessionChanges::detectedType, "detectedType"},
    {SessionChanges::spokenLanguage, "spokenLanguage"},
};

// Binds the value of one changed field as the whole save() writes it.
void bindField(sqlite::Statement& st, int index, SessionChanges::Field field, const Session& s) {
    // The index is the parameter number given out in writeChanges(). Lists and maps are bound in
    // their encoded form, and an absent deletion date as NULL.
    switch (field) {
    case SessionChanges::title:
        st.bind(index, s.title);
        break;
    case SessionChanges::audioFileName:
        st.bind(index, s.audioFileName);
        break;
    case SessionChanges::duration:
        st.bind(index, s.duration);
        break;
    case SessionChanges::paragraphStarts:
        st.bind(index, jsoncolumns::encode(s.paragraphStarts));
        break;
    case SessionChanges::deletedAt:
        if (s.deletedAt)
            st.bind(index, s.deletedAt->secondsSinceReference);
        else
            st.bindNull(index);
        break;
    case SessionChanges::isPending:
        st.bind(index, s.isPending);
        break;
    case SessionChanges::translationSource:
        st.bind(index, s.translationSource);
        break;
    case SessionChanges::translationTarget:
        st.bind(index, s.translationTarget);
        break;
    case SessionChanges::translatedTranscript:
        st.bind(index, s.translatedTranscript);
        break;
    case SessionChanges::translatedBriefings:
        st.bind(index, jsoncolumns::encode(s.translatedBriefings));
        break;
    case SessionChanges::translatedTranscriptRefined:
        st.bind(index, s.translatedTranscriptRefined);
        break;
    case SessionChanges::translatedBriefingsRefined:
        st.bind(index, jsoncolumns::encode(s.translatedBriefingsRefined));
        break;
    case SessionChanges::detectedType:
        st.bind(index, s.detectedType);
        break;
    case SessionChanges::spokenLanguage:
        st.bind(index, s.spokenLanguage);
        break;
    // These two do not come here through changedColumns; writeChanges() handles them itself.
    case SessionChanges::transcript:
    case SessionChanges::briefings:
        break;
    }
}

// Writes the changes in the open transaction; false when no row took them
// (the row is missing, or its transcript is not the one the splice expects).
bool writeChanges(sqlite::Database& db, const Session& s, const SessionChanges& changes,
                  const QString& modelIdentifier) {
    std::string sql = "UPDATE Meeting SET ";
    // Parameters are numbered as the text grows. If title and duration change and the transcript
    // is spliced, title gets ?2, duration ?3, the kept length ?4, the tail ?5 and the expected
    // length ?6.
    int next = 2; // ?1 is the id
    bool first = true;
    const auto assign = [&](const std::string& assignment) {
        if (!first)
            sql += ", ";
        first = false;
        sql += assignment;
    };
    for (const ChangedColumn& c : changedColumns)
        if (changes.has(c.field))
            assign(std::string(c.column) + " = ?" + std::to_string(next++));
    // Numbers start at 2, so 0 can mean that the parameter is not in the statement; the bindings
    // below test for that.
    int keptIndex = 0, tailIndex = 0, storedIndex = 0;
    if (changes.splicesTranscript()) {
        // A splice keeps the first keptBytes bytes and appends the tail, so a long transcript need
        // not be sent again. With "hello" stored, 4 bytes kept and the tail "p!", the result is
        // "hellp!", and the expected stored length is 5.
        keptIndex = next++;
        tailIndex = next++;
        // In bytes: SQLite's substr() and length() of a text count its
        // characters only up to a U+0000, those of a blob count every byte.
        // substr() of an empty blob is NULL, hence the coalesce around it.
        assign("notes = CAST(coalesce(substr(CAST(notes AS BLOB), 1, ?" +
               std::to_string(keptIndex) + "), '') || ?" + std::to_string(tailIndex) + " AS TEXT)");
    } else if (changes.has(SessionChanges::transcript)) {
        // Without a splice the whole column is replaced, so the tail has to be the complete new
        // transcript.
        tailIndex = next++;
        assign("notes = ?" + std::to_string(tailIndex));
    }
    if (first) {
        // Only briefings changed: the UPDATE still tells whether the row exists.
        assign("id = id");
    }
    sql += " WHERE id = ?1";
    if (changes.splicesTranscript()) {
        // The splice fits only the text it was computed from, so a row whose notes have another
        // byte length is not matched. NULL counts as length 0.
        storedIndex = next++;
        sql += " AND coalesce(length(CAST(notes AS BLOB)), 0) = ?" + std::to_string(storedIndex);
    }

    sqlite::Statement update = db.prepare(sql);
    update.bind(1, uuidText(s.id));
    // Must walk the table with the same test as the loop above; otherwise values would land in the
    // wrong columns.
    int index = 2;
    for (const ChangedColumn& c : changedColumns)
        if (changes.has(c.field))
            bindField(update, index++, c.field, s);
    if (keptIndex)
        update.bind(keptIndex, std::int64_t(changes.keptBytes));
    if (tailIndex)
        update.bind(tailIndex, changes.tail);
    if (storedIndex)
        update.bind(storedIndex, std::int64_t(changes.storedBytes));
    update.run();
    // SQLite counts matched rows even if their values stay the same, so 0 means that the WHERE
    // clause found no row. It must be asked before the statements below run, as they change the
    // count.
    if (db.changes() == 0)
        return false;

    // Each changed kind is deleted and then inserted again if the session still has a text for it.
    // A kind missing from s.briefings is thus a removal, and kinds not listed keep their rows.
    for (const QString& kind : changes.briefingKinds) {
        sqlite::Statement remove =
            db.prepare("DELETE FROM Insight WHERE meeting = ?1 AND kind = ?2");
        remove.bind(1, uuidText(s.id));
        remove.bind(2, kind);
        remove.run();
        const auto text = s.briefings.find(kind);
        if (text == s.briefings.end())
            continue;
        // Sets the same values as writeToStore(): a fresh id, the session's date and no template.
        sqlite::Statement insert =
            db.prepare("INSERT INTO Insight (id, createdAt, kind, templateID, content, "
                       "modelIdentifier, meeting) VALUES (?1, ?2, ?3, NULL, ?4, ?5, ?6)");
        insert.bind(1, uuidText(newUuid()));
        insert.bind(2, s.date.secondsSinceReference);
        insert.bind(3, kind);
        insert.bind(4, text->second);
        insert.bind(5, modelIdentifier);
        insert.bind(6, uuidText(s.id));
        insert.run();
    }
    return true;
}

} // namespace

// Writes only the changed fields when it can and the whole session otherwise. The caller must
// therefore pass the complete session, not just the changed part.
void ObjectSessionStore::saveChanges(const Session& original, const SessionChanges& changes) {
    // The rules for sessions kept as files live in save() alone.
    if (keptAsFile_.contains(original.id)) {
        save(original);
        return;
    }
    // Nothing to write counts as success, so an earlier write error is cleared.
    if (changes.isEmpty()) {
        setLastWriteError(std::nullopt);
        return;
    }
    const Session s = original.withFiniteNumbers();
    try {
        sqlite::Database& db = container_->database();
        // The transaction spans the UPDATE and the briefings, so they take effect together. If
        // writeChanges() returns false, there is no commit, and tx ends with this block, before
        // save() starts its own write.
        sqlite::Transaction tx(db);
        if (writeChanges(db, s, changes, modelIdentifier_)) {
            tx.commit();
            setLastWriteError(std::nullopt);
            return;
        }
    } catch (const std::exception&) {
        // Rolled back; the whole save below decides what becomes of it.
    }
    // Reached when no row took the changes or an exception was thrown. save() writes every field
    // it carries, creates a missing row and falls back to a file if the database refuses again; it
    // also sets the final write error.
    save(original);
}

} // namespace kr
