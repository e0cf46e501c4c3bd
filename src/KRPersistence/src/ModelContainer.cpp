#include "KRPersistence/ModelContainer.h"

#include "JsonColumns.h"
#include "KRCore/AppFolders.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sqlite3.h>

namespace kr {

// --- Schema ---

namespace {

const char* sqlType(AttributeType t) {
    switch (t) {
    case AttributeType::date:
    case AttributeType::double_:
    case AttributeType::float32:
        return "REAL";
    case AttributeType::int64:
    case AttributeType::boolean:
        return "INTEGER";
    default:
        return "TEXT";
    }
}

std::string quoted(const QString& name) {
    return '"' + name.toStdString() + '"';
}

std::string defaultClause(const nlohmann::json& v) {
    if (v.is_boolean())
        return v.get<bool>() ? " DEFAULT 1" : " DEFAULT 0";
    if (v.is_number())
        return " DEFAULT " + v.dump();
    // Lists and maps are JSON text; the literal is program metadata.
    return " DEFAULT '" + v.dump() + "'";
}

const char* ruleClause(DeleteRule r) {
    switch (r) {
    case DeleteRule::cascade:
        return " ON DELETE CASCADE";
    case DeleteRule::nullify:
        return " ON DELETE SET NULL";
    case DeleteRule::deny:
        return " ON DELETE RESTRICT";
    case DeleteRule::noAction:
        return "";
    }
    return "";
}

} // namespace

Schema::Schema(SchemaVersion version, std::vector<ModelDescription> models,
               std::vector<std::string> extraStatements)
    : version_(version), models_(std::move(models)) {
    // Delete rules are declared on the owning (to-many) side; find them by the
    // destination entity and inverse key.
    std::map<std::pair<QString, QString>, DeleteRule> rules;
    for (const auto& m : models_) {
        for (const auto& a : *m.attributes) {
            if (a.relationship)
                rules[{a.destination, a.relationship->inverseKey}] = a.relationship->deleteRule;
        }
    }
    for (const auto& m : models_) {
        std::string sql = "CREATE TABLE " + quoted(m.entityName) + " (";
        std::vector<std::string> indexes;
        bool first = true;
        for (const auto& a : *m.attributes) {
            if (a.type == AttributeType::toMany)
                continue;
            if (!first)
                sql += ", ";
            first = false;
            sql += quoted(a.name) + ' ' + sqlType(a.type);
            if (a.isUnique)
                sql += " NOT NULL PRIMARY KEY";
            if (a.defaultValue)
                sql += defaultClause(*a.defaultValue);
            if (a.type == AttributeType::toOne) {
                const auto it = rules.find({m.entityName, a.name});
                sql += " REFERENCES " + quoted(a.destination) + "(\"id\")" +
                       ruleClause(it == rules.end() ? DeleteRule::nullify : it->second);
                indexes.push_back("CREATE INDEX " + quoted(m.entityName + u'_' + a.name) + " ON " +
                                  quoted(m.entityName) + " (" + quoted(a.name) + ")");
            }
        }
        sql += ")";
        statements_.push_back(std::move(sql));
        for (auto& i : indexes)
            statements_.push_back(std::move(i));
    }
    for (auto& s : extraStatements)
        statements_.push_back(std::move(s));

    // What a store of this schema holds is what these statements make, read
    // back from SQLite itself: its own indexes and the text it keeps included.
    sqlite::Database db = sqlite::Database::openInMemory();
    for (const auto& sql : statements_)
        db.exec(sql.c_str());
    sqlite::Statement st = db.prepare("SELECT type, name, tbl_name, sql FROM sqlite_schema");
    while (st.step())
        objects_.push_back(
            {st.columnText(0), st.columnText(1), st.columnText(2), st.textIfText(3)});
}

std::vector<ModelDescription> SchemaV1::models() {
    return {
        {QString::fromLatin1(Meeting::entityName), &Meeting::schemaMetadata()},
        {QString::fromLatin1(transcriptSegmentTableName), &transcriptSegmentTableMetadata()},
        {QString::fromLatin1(Insight::entityName), &Insight::schemaMetadata()},
        {QString::fromLatin1(promptTemplateTableName), &promptTemplateTableMetadata()},
    };
}

Schema SchemaV1::makeSchema() {
    // The library list reads its eight columns from this index alone, newest
    // first, without touching the rows that carry the transcripts.
    return Schema(versionIdentifier, models(),
                  {"CREATE INDEX \"Meeting_list\" ON \"Meeting\" (\"startedAt\" DESC, \"id\", "
                   "\"title\", \"audioFileName\", \"duration\", \"deletedAt\", \"isPending\", "
                   "\"detectedType\")"});
}

// --- ModelContainer ---

StoreState inspectStore(sqlite::Database& db, const Schema& schema) {
    const int target = schema.version().storedValue();
    const int found = db.userVersion();
    if (found == target)
        return StoreState::current;
    if (found == 0) {
        sqlite::Statement count = db.prepare("SELECT count(*) FROM sqlite_schema");
        if (count.step() && count.columnInt(0) != 0)
            throw ModelContainerError(StoreRefusal::foreignTables,
                                      "the file holds tables of no known store version");
        return StoreState::empty;
    }
    throw ModelContainerError(StoreRefusal::unknownVersion,
                              "the store has schema version " + std::to_string(found) +
                                  ", which this program does not know");
}

void checkIntegrity(sqlite::Database& db) {
    sqlite::Statement st = db.prepare("PRAGMA quick_check");
    const std::optional<QString> first = st.step() ? st.textIfText(0) : std::nullopt;
    if (first != QStringLiteral("ok"))
        throw ModelContainerError(StoreRefusal::damaged,
                                  "the store is damaged: " +
                                      first.value_or(QStringLiteral("no answer")).toStdString());
}

// Every column the schema declares can be read. SQLite's integrity check reads
// the schema text as it finds it, so a changed name there passes it, and every
// fetch naming the column then fails: the store would open and look empty.
void checkColumns(sqlite::Database& db, const Schema& schema) {
    for (const auto& m : schema.models()) {
        // Names compared as SQLite does, without regard to case. (A statement
        // naming the columns would not do: a double-quoted name that no column
        // has reads as a string.)
        std::set<QString> present;
        sqlite::Statement st = db.prepare("SELECT name FROM pragma_table_info(?1)");
        st.bind(1, m.entityName);
        while (st.step())
            if (const auto name = st.textIfText(0))
                present.insert(name->toCaseFolded());
        for (const auto& a : *m.attributes) {
            if (a.type == AttributeType::toMany || present.contains(a.name.toCaseFolded()))
                continue;
            throw ModelContainerError(StoreRefusal::unreadable,
                                      "the store cannot be read: the table " +
                                          m.entityName.toStdString() + " has no column " +
                                          a.name.toStdString());
        }
    }
}

void checkSchemaObjects(sqlite::Database& db, const Schema& schema) {
    const std::vector<SchemaObject>& expected = schema.objects();
    std::vector<bool> seen(expected.size(), false);
    std::optional<QString> changed;
    sqlite::Statement st = db.prepare("SELECT type, name, tbl_name, sql FROM sqlite_schema");
    while (st.step()) {
        const SchemaObject found{st.textIfText(0).value_or(QString()),
                                 st.textIfText(1).value_or(QString()),
                                 st.textIfText(2).value_or(QString()), st.textIfText(3)};
        // ANALYZE (run by a database tool, or PRAGMA optimize) leaves SQLite's
        // own statistics: rows the query planner reads, never code.
        if (found.type == u"table" &&
            (found.name == u"sqlite_stat1" || found.name == u"sqlite_stat4"))
            continue;
        const auto it = std::find_if(expected.begin(), expected.end(), [&](const SchemaObject& e) {
            return e.type == found.type && e.name == found.name && e.table == found.table;
        });
        if (it == expected.end())
            throw ModelContainerError(
                StoreRefusal::damaged,
                "the store holds the " + found.type.toStdString() + " " + found.name.toStdString() +
                    " on " + found.table.toStdString() + ", which is no part of the store");
        seen[static_cast<std::size_t>(it - expected.begin())] = true;
        if (it->sql != found.sql && !changed)
            changed = found.name;
    }
    for (std::size_t i = 0; i < expected.size() && !changed; ++i)
        if (!seen[i])
            changed = expected[i].name;
    if (!changed)
        return;
    // A table that lost a column the store reads says so; any other change
    // of a definition is damage.
    checkColumns(db, schema);
    throw ModelContainerError(StoreRefusal::damaged, "the store's " + changed->toStdString() +
                                                         " is not defined as the store defines it");
}

void prepareStore(sqlite::Database& db, const Schema& schema) {
    if (inspectStore(db, schema) == StoreState::current)
        return;
    sqlite::Transaction tx(db);
    for (const auto& sql : schema.creationStatements())
        db.exec(sql.c_str());
    db.setUserVersion(schema.version().storedValue());
    tx.commit();
}

namespace {

bool isPrimaryCode(const sqlite::Error& e, int code) {
    return (e.code() & 0xff) == code;
}

sqlite::Database openFileStore(const QString& path, const Schema& schema) {
    // An existing file is judged through a read-only connection, so a file that
    // is refused keeps every byte, header and change counter included.
    bool inspected = false;
    if (QFileInfo(path).size() > 0) {
        try {
            sqlite::Database reader =
                sqlite::Database::openFile(path, sqlite::Database::Mode::readOnly);
            if (inspectStore(reader, schema) == StoreState::current) {
                // The schema first: only once it holds nothing of the file's
                // own does anything run that a view or trigger could take.
                checkSchemaObjects(reader, schema);
                checkIntegrity(reader);
            }
            inspected = true;
        } catch (const sqlite::Error& e) {
            // A journal left by an interrupted write can only be rolled back by
            // a writer; that recovery is SQLite's own, and the file is judged
            // after it, below.
            if (!isPrimaryCode(e, SQLITE_READONLY))
                throw;
        }
    }
    sqlite::Database db = sqlite::Database::openFile(path);
    const StoreState state = inspectStore(db, schema);
    if (state == StoreState::current && !inspected) {
        checkSchemaObjects(db, schema);
        checkIntegrity(db);
    }
    prepareStore(db, schema);
    if (!db.isReadOnly())
        db.enableWriteAheadLog();
    return db;
}

sqlite::Database openStore(const Schema& schema, const ModelConfiguration& configuration) {
    if (configuration.isStoredInMemoryOnly || !configuration.path) {
        sqlite::Database db = sqlite::Database::openInMemory();
        prepareStore(db, schema);
        return db;
    }
    try {
        return openFileStore(*configuration.path, schema);
    } catch (const sqlite::Error& e) {
        // Damage that SQLite meets before the integrity check gets to run.
        if (isPrimaryCode(e, SQLITE_CORRUPT))
            throw ModelContainerError(StoreRefusal::damaged,
                                      std::string("the store is damaged: ") + e.what());
        throw;
    }
}

} // namespace

ModelContainer::ModelContainer(const Schema& schema, ModelConfiguration configuration)
    : schema_(&schema), configurations_{configuration}, db_(openStore(schema, configuration)) {}

// --- ModelContext ---

namespace {

constexpr const char* meetingColumns =
    "id, title, startedAt, endedAt, duration, verticalRaw, audioSourceApp, audioFileName, "
    "statusRaw, notes, paragraphStarts, deletedAt, isPending, translationSource, "
    "translationTarget, translatedTranscript, translatedBriefings, translatedTranscriptRefined, "
    "translatedBriefingsRefined, detectedType, spokenLanguage";

QByteArray idList(const std::vector<QUuid>& ids) {
    nlohmann::json j = nlohmann::json::array();
    for (const QUuid& id : ids)
        j.push_back(uuidText(id).toStdString());
    return QByteArray::fromStdString(j.dump());
}

std::optional<QUuid> uuidColumn(const sqlite::Statement& st, int column) {
    const auto text = st.textIfText(column);
    return text ? uuidFromText(*text) : std::nullopt;
}

std::optional<Date> dateColumn(const sqlite::Statement& st, int column) {
    const auto v = st.numberIfNumber(column);
    return v ? std::optional<Date>(Date{*v}) : std::nullopt;
}

bool boolColumn(const sqlite::Statement& st, int column) {
    return st.columnType(column) == sqlite::ColumnType::integer && st.columnInt(column) != 0;
}

std::optional<QByteArray> jsonColumn(const sqlite::Statement& st, int column) {
    if (st.columnType(column) != sqlite::ColumnType::text)
        return std::nullopt;
    return st.columnBytes(column);
}

// Values of another type than the attribute's read as the attribute's empty
// value: a damaged column never costs the rest of the session.
std::shared_ptr<MeetingData> readMeetingRow(const sqlite::Statement& st) {
    const auto id = uuidColumn(st, 0);
    const auto startedAt = dateColumn(st, 2);
    if (!id || !startedAt)
        return nullptr;
    auto d = std::make_shared<MeetingData>();
    d->id = *id;
    d->title = st.textIfText(1).value_or(QString());
    d->startedAt = *startedAt;
    d->endedAt = dateColumn(st, 3);
    d->duration = st.numberIfNumber(4).value_or(0);
    d->verticalRaw = st.textIfText(5).value_or(QString());
    d->audioSourceApp = st.textIfText(6);
    d->audioFileName = st.textIfText(7);
    d->statusRaw = st.textIfText(8).value_or(QString());
    d->notes = st.textIfText(9);
    if (const auto t = jsonColumn(st, 10))
        d->paragraphStarts = jsoncolumns::decodeDoubleList(*t).value_or(std::vector<double>());
    d->deletedAt = dateColumn(st, 11);
    d->isPending = boolColumn(st, 12);
    d->translationSource = st.textIfText(13);
    d->translationTarget = st.textIfText(14);
    d->translatedTranscript = st.textIfText(15);
    if (const auto t = jsonColumn(st, 16))
        d->translatedBriefings = jsoncolumns::decodeTextMap(*t).value_or(TextMap());
    d->translatedTranscriptRefined = boolColumn(st, 17);
    if (const auto t = jsonColumn(st, 18))
        d->translatedBriefingsRefined = jsoncolumns::decodeFlagMap(*t).value_or(FlagMap());
    d->detectedType = st.textIfText(19);
    d->spokenLanguage = st.textIfText(20);
    return d;
}

void bindOptionalDate(sqlite::Statement& st, int index, const std::optional<Date>& d) {
    if (d)
        st.bind(index, d->secondsSinceReference);
    else
        st.bindNull(index);
}

void upsertMeeting(sqlite::Database& db, const MeetingData& d) {
    static const std::string sql =
        std::string("INSERT INTO Meeting (") + meetingColumns +
        ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, "
        "?18, ?19, ?20, ?21) ON CONFLICT(id) DO UPDATE SET title = ?2, startedAt = ?3, "
        "endedAt = ?4, duration = ?5, verticalRaw = ?6, audioSourceApp = ?7, audioFileName = ?8, "
        "statusRaw = ?9, notes = ?10, paragraphStarts = ?11, deletedAt = ?12, isPending = ?13, "
        "translationSource = ?14, translationTarget = ?15, translatedTranscript = ?16, "
        "translatedBriefings = ?17, translatedTranscriptRefined = ?18, "
        "translatedBriefingsRefined = ?19, detectedType = ?20, spokenLanguage = ?21";
    sqlite::Statement st = db.prepare(sql);
    st.bind(1, uuidText(d.id));
    st.bind(2, d.title);
    st.bind(3, d.startedAt.secondsSinceReference);
    bindOptionalDate(st, 4, d.endedAt);
    st.bind(5, d.duration);
    st.bind(6, d.verticalRaw);
    st.bind(7, d.audioSourceApp);
    st.bind(8, d.audioFileName);
    st.bind(9, d.statusRaw);
    st.bind(10, d.notes);
    st.bind(11, jsoncolumns::encode(d.paragraphStarts));
    bindOptionalDate(st, 12, d.deletedAt);
    st.bind(13, d.isPending);
    st.bind(14, d.translationSource);
    st.bind(15, d.translationTarget);
    st.bind(16, d.translatedTranscript);
    st.bind(17, jsoncolumns::encode(d.translatedBriefings));
    st.bind(18, d.translatedTranscriptRefined);
    st.bind(19, jsoncolumns::encode(d.translatedBriefingsRefined));
    st.bind(20, d.detectedType);
    st.bind(21, d.spokenLanguage);
    st.run();
}

void upsertInsight(sqlite::Database& db, const InsightData& d, const QUuid& meeting) {
    sqlite::Statement st = db.prepare(
        "INSERT INTO Insight (id, createdAt, kind, templateID, content, modelIdentifier, meeting) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(id) DO UPDATE SET createdAt = ?2, "
        "kind = ?3, templateID = ?4, content = ?5, modelIdentifier = ?6, meeting = ?7");
    st.bind(1, uuidText(d.id));
    st.bind(2, d.createdAt.secondsSinceReference);
    st.bind(3, d.kind);
    st.bind(4, d.templateID ? std::optional<QString>(uuidText(*d.templateID)) : std::nullopt);
    st.bind(5, d.content);
    st.bind(6, d.modelIdentifier);
    st.bind(7, uuidText(meeting));
    st.run();
}

} // namespace

ModelContext::ModelContext(std::shared_ptr<ModelContainer> container)
    : container_(std::move(container)) {}

std::vector<std::shared_ptr<Meeting>> ModelContext::fetchMeetings(const MeetingFetch& fetch) {
    sqlite::Database& db = container_->database();
    std::string sql = std::string("SELECT ") + meetingColumns + " FROM Meeting";
    if (fetch.ids)
        sql += " WHERE id IN (SELECT value FROM json_each(?1))";
    if (fetch.newestFirst)
        sql += " ORDER BY startedAt DESC, id";
    if (fetch.limit)
        sql += " LIMIT ?2";
    sqlite::Statement st = db.prepare(sql);
    if (fetch.ids)
        st.bind(1, idList(*fetch.ids));
    if (fetch.limit)
        st.bind(2, static_cast<std::int64_t>(*fetch.limit));

    std::vector<std::shared_ptr<Meeting>> meetings;
    std::map<QUuid, std::shared_ptr<Meeting>> byId;
    while (st.step()) {
        auto data = readMeetingRow(st);
        if (!data)
            continue;
        auto meeting = std::make_shared<Meeting>(std::move(data));
        byId.emplace(meeting->persistentBackingData()->id, meeting);
        meetings.push_back(std::move(meeting));
    }
    if (meetings.empty())
        return meetings;

    std::vector<QUuid> ids;
    ids.reserve(meetings.size());
    for (const auto& m : meetings)
        ids.push_back(m->persistentBackingData()->id);
    const QByteArray idJson = idList(ids);

    sqlite::Statement ins = db.prepare(
        "SELECT id, createdAt, kind, templateID, content, modelIdentifier, meeting FROM Insight "
        "WHERE meeting IN (SELECT value FROM json_each(?1)) ORDER BY rowid");
    ins.bind(1, idJson);
    while (ins.step()) {
        const auto id = uuidColumn(ins, 0);
        const auto owner = uuidColumn(ins, 6);
        const auto it = owner ? byId.find(*owner) : byId.end();
        if (!id || it == byId.end())
            continue;
        auto d = std::make_shared<InsightData>();
        d->id = *id;
        d->createdAt = dateColumn(ins, 1).value_or(Date{});
        d->kind = ins.textIfText(2).value_or(QString());
        d->templateID = uuidColumn(ins, 3);
        d->content = ins.textIfText(4).value_or(QString());
        d->modelIdentifier = ins.textIfText(5).value_or(QString());
        d->meeting = it->second;
        it->second->persistentBackingData()->insights.push_back(
            std::make_shared<Insight>(std::move(d)));
    }

    registered_.insert(registered_.end(), meetings.begin(), meetings.end());
    return meetings;
}

void ModelContext::insert(const std::shared_ptr<Meeting>& meeting) {
    registered_.push_back(meeting);
}

void ModelContext::remove(const std::shared_ptr<Meeting>& meeting) {
    const QUuid id = meeting->persistentBackingData()->id;
    std::erase(registered_, meeting);
    deletedMeetings_.push_back(id);
}

void ModelContext::remove(const std::shared_ptr<Insight>& insight) {
    deletedInsights_.push_back(insight->persistentBackingData()->id);
}

bool ModelContext::hasChanges() const {
    if (!deletedMeetings_.empty() || !deletedInsights_.empty())
        return true;
    return std::any_of(registered_.begin(), registered_.end(), [](const auto& m) {
        if (m->hasChanges())
            return true;
        const auto& d = *m->persistentBackingData();
        return std::any_of(d.insights.begin(), d.insights.end(),
                           [](const auto& i) { return i->hasChanges(); });
    });
}

void ModelContext::save() {
    if (!hasChanges())
        return;
    sqlite::Database& db = container_->database();
    sqlite::Transaction tx(db);
    for (const QUuid& id : deletedMeetings_) {
        sqlite::Statement st = db.prepare("DELETE FROM Meeting WHERE id = ?1");
        st.bind(1, uuidText(id));
        st.run();
    }
    for (const QUuid& id : deletedInsights_) {
        sqlite::Statement st = db.prepare("DELETE FROM Insight WHERE id = ?1");
        st.bind(1, uuidText(id));
        st.run();
    }
    for (const auto& m : registered_) {
        const MeetingData& d = *m->persistentBackingData();
        if (m->hasChanges())
            upsertMeeting(db, d);
        for (const auto& i : d.insights) {
            if (i->hasChanges() || m->hasChanges())
                upsertInsight(db, *i->persistentBackingData(), d.id);
        }
    }
    tx.commit();
    for (const auto& m : registered_) {
        m->markSaved();
        for (const auto& i : m->persistentBackingData()->insights)
            i->markSaved();
    }
    deletedMeetings_.clear();
    deletedInsights_.clear();
}

// --- SessionModelContainer ---

const Schema& SessionModelContainer::schema() {
    static const Schema shared = SchemaV1::makeSchema();
    return shared;
}

QString SessionModelContainer::defaultStoreDirectory() {
    return AppFolders::appSubfolder(QStringLiteral("KestrelRoom/Store"));
}

SessionModelContainer::SessionModelContainer(std::optional<QString> path, bool inMemory) {
    ModelConfiguration configuration;
    if (inMemory) {
        configuration.isStoredInMemoryOnly = true;
    } else if (!path) {
        const QString folder = defaultStoreDirectory();
        // A folder that cannot be made shows as a store that cannot be opened.
        AppFolders::makePrivateFolder(folder);
        configuration.path = folder + QStringLiteral("/KestrelRoom.store");
    } else {
        configuration.path = *path;
    }
    container = std::make_shared<ModelContainer>(schema(), configuration);
    // The store holds every transcript: its file and journals are the user's
    // alone. SQLite gives journals made later the mode of the store file.
    if (configuration.path)
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            AppFolders::keepPrivate(*configuration.path + QLatin1String(suffix));
}

} // namespace kr
