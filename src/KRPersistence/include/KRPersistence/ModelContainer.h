#pragma once

#include "KRPersistence/Models.h"
#include "KRPersistence/Sqlite.h"

#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kr {

struct SchemaVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
    // The value kept in the store file's PRAGMA user_version.
    constexpr int storedValue() const { return major * 10000 + minor * 100 + patch; }
    friend constexpr bool operator==(SchemaVersion, SchemaVersion) = default;
};

struct ModelDescription {
    QString entityName;
    const std::vector<AttributeMetadata>* attributes;
};

// One row of a database's sqlite_schema: a table, index, view or trigger.
struct SchemaObject {
    QString type;
    QString name;
    QString table;
    // Absent for the indexes SQLite makes for a table's own constraints.
    std::optional<QString> sql;
    friend bool operator==(const SchemaObject&, const SchemaObject&) = default;
};

// A versioned schema turned into the tables of the store file: one table per
// model named after it, one column per attribute (lists and maps as JSON text),
// to-one relationships as foreign keys with the delete rule that the owning
// side declares, so deleting a meeting deletes its insights and segments.
class Schema {
public:
    Schema(SchemaVersion version, std::vector<ModelDescription> models,
           std::vector<std::string> extraStatements = {});

    SchemaVersion version() const { return version_; }
    const std::vector<ModelDescription>& models() const { return models_; }
    // CREATE TABLE / CREATE INDEX statements, in order.
    const std::vector<std::string>& creationStatements() const { return statements_; }
    // What those statements leave in sqlite_schema, SQLite's own indexes
    // included: the objects of a store of this schema, each defined by the
    // very text that created it.
    const std::vector<SchemaObject>& objects() const { return objects_; }

private:
    SchemaVersion version_;
    std::vector<ModelDescription> models_;
    std::vector<std::string> statements_;
    std::vector<SchemaObject> objects_;
};

// The first (and so far only) version of the object store's schema. A file of
// any other version is refused: there is nothing to migrate from yet.
struct SchemaV1 {
    static constexpr SchemaVersion versionIdentifier{1, 0, 0};
    // Meeting, TranscriptSegment, Insight, PromptTemplate. The second and the
    // fourth have no model (transcriptSegmentTableMetadata() in Models.h says why).
    static std::vector<ModelDescription> models();
    static Schema makeSchema();
};

struct ModelConfiguration {
    std::optional<QString> name;
    // The store file; absent for an in-memory store.
    std::optional<QString> path;
    bool isStoredInMemoryOnly = false;
    bool allowsSave = true;
};

// Why a file was refused as the store.
enum class StoreRefusal {
    unknownVersion, // a schema version this program does not know
    foreignTables,  // an unversioned database that already holds tables
    damaged,        // the integrity check found damage, or the file holds schema
                    // objects (views, triggers, changed tables) the store never makes
    unreadable,     // a table lacks a column the store reads (a changed schema)
};

// A store file that cannot serve as the store. The file is left as it was.
class ModelContainerError : public std::runtime_error {
public:
    ModelContainerError(StoreRefusal reason, const std::string& message)
        : std::runtime_error(message), reason_(reason) {}
    StoreRefusal reason() const { return reason_; }

private:
    StoreRefusal reason_;
};

// Opens (creating when new) the store of one configuration. Model contexts made
// on the container share its connection. An existing file is first inspected
// through a read-only connection (schema version, exactly the schema's objects,
// integrity): a refused file is never written to. Only a store that will be
// used is switched to the write-ahead log.
class ModelContainer {
public:
    // Throws sqlite::Error (not a database, cannot be opened) or
    // ModelContainerError (refused, damage included).
    ModelContainer(const Schema& schema, ModelConfiguration configuration);

    const Schema& schema() const { return *schema_; }
    const std::vector<ModelConfiguration>& configurations() const { return configurations_; }
    sqlite::Database& database() { return db_; }

private:
    const Schema* schema_;
    std::vector<ModelConfiguration> configurations_;
    sqlite::Database db_;
};

enum class StoreState { empty, current };

// Reads, changing nothing, whether the database can be a store of `schema`:
// empty (no version, no tables) or of the current version. Throws
// ModelContainerError when it holds anything else.
StoreState inspectStore(sqlite::Database& db, const Schema& schema);

// SQLite's quick integrity check over the whole file (every page is read).
// Throws ModelContainerError (damaged) when it finds damage.
void checkIntegrity(sqlite::Database& db);

// Whether every column of every table of `schema` can be read. Throws
// ModelContainerError (unreadable) naming the first that cannot.
void checkColumns(sqlite::Database& db, const Schema& schema);

// Whether the database holds exactly the objects of `schema`, each as the
// schema defines it, and nothing else: a view or trigger in their place, an
// index or table of its own, or a table defined otherwise (constraints that
// replace rows, foreign keys that cascade) would run code of the file's on
// every read and write. Reads sqlite_schema only, so it runs before
// anything of the file's is run. Throws ModelContainerError: unreadable when
// a column the store reads is missing (checkColumns), else damaged.
void checkSchemaObjects(sqlite::Database& db, const Schema& schema);

// Checks (and for a new, empty file creates) the tables of `schema`. Throws
// ModelContainerError when the file holds another schema version.
void prepareStore(sqlite::Database& db, const Schema& schema);

// A unit of work on a container: objects fetched or inserted through it are
// written, with every deletion, in one transaction by save(). Nothing reaches
// the file before save().
class ModelContext {
public:
    explicit ModelContext(std::shared_ptr<ModelContainer> container);

    struct MeetingFetch {
        // Absent: every meeting. Otherwise those whose id is in the list.
        std::optional<std::vector<QUuid>> ids;
        bool newestFirst = false;
        std::optional<int> limit;
    };
    // Meetings with their insights. Throws sqlite::Error. Rows that cannot be
    // a meeting at all (no UUID, no start date) are left out.
    std::vector<std::shared_ptr<Meeting>> fetchMeetings(const MeetingFetch& fetch);

    void insert(const std::shared_ptr<Meeting>& meeting);
    // Deleting a meeting deletes what its cascade relationships hold.
    void remove(const std::shared_ptr<Meeting>& meeting);
    void remove(const std::shared_ptr<Insight>& insight);

    bool hasChanges() const;
    // Throws sqlite::Error; the file is then as before.
    void save();

private:
    std::shared_ptr<ModelContainer> container_;
    std::vector<std::shared_ptr<Meeting>> registered_;
    std::vector<QUuid> deletedMeetings_;
    std::vector<QUuid> deletedInsights_;
};

// The container of the session library's object store.
class SessionModelContainer {
public:
    // inMemory: an empty store in memory, `path` ignored. Otherwise `path`, or
    // "KestrelRoom.store" in defaultStoreDirectory() (created with its parents)
    // when absent. Throws std::filesystem::filesystem_error, sqlite::Error or
    // ModelContainerError.
    SessionModelContainer(std::optional<QString> path, bool inMemory);

    // Made once, on first use, and shared by every container of the process.
    static const Schema& schema();
    // AppFolders::dataHome() + "KestrelRoom/Store" (not created here).
    static QString defaultStoreDirectory();

    std::shared_ptr<ModelContainer> container;
};

} // namespace kr
