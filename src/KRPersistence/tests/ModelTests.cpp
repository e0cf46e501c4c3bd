/*
 * Checks the model objects on their own first, then the SQLite containers built from their
 * metadata. The Models tests work on a Meeting in memory: raw text behind typed accessors,
 * observation events, ownership between a meeting and its insights, and the coding of
 * enumerations. The StoreSchema and StoreContainer tests open containers and compare the real
 * tables, files and permission bits with what the metadata and the paths call for. Tests of the
 * default location work in whatever folder XDG_DATA_HOME names, so what one of them leaves there
 * another may find.
 */
#include "KRPersistence/Coding.h"
#include "KRPersistence/FileSessionStore.h"
#include "KRPersistence/ModelContainer.h"
#include "KRPersistence/ObjectSessionStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

using namespace kr;

namespace {

// The constructor is given typed values, so the raw texts are put into the backing data
// afterwards. That lets a test plant text that matches no enumerator, such as "Legal" or an empty
// string.
std::shared_ptr<Meeting> newMeeting(const QString& verticalRaw = QStringLiteral("corporate"),
                                    const QString& statusRaw = QStringLiteral("complete")) {
    auto m = std::make_shared<Meeting>(
        newUuid(), QStringLiteral("t"), Date{1}, std::nullopt, 0, Vertical::corporate, std::nullopt,
        std::nullopt, MeetingStatus::complete, std::nullopt, std::vector<double>(), std::nullopt,
        false, std::nullopt, std::nullopt, std::nullopt, TextMap(), false, FlagMap(), std::nullopt,
        std::nullopt);
    m->persistentBackingData()->verticalRaw = verticalRaw;
    m->persistentBackingData()->statusRaw = statusRaw;
    return m;
}

// Keeps events in order of arrival. The observer captures this object's address, so a Recorder
// must stay alive and in place for as long as events can still reach it.
struct Recorder {
    std::vector<std::pair<ObservationRegistrar::Event, std::string>> events;
    int count(ObservationRegistrar::Event e, const std::string& key) const {
        int n = 0;
        for (const auto& [ev, k] : events)
            n += (ev == e && k == key);
        return n;
    }
    ObservationRegistrar::Observer observer() {
        return [this](ObservationRegistrar::Event e, std::string_view key) {
            // The key arrives as a view, so it is copied: the text behind it need not outlive the
            // call.
            events.emplace_back(e, std::string(key));
        };
    }
};

std::vector<std::string> columnNames(sqlite::Database& db, const char* table) {
    auto st = db.prepare("SELECT name FROM pragma_table_info(?1) ORDER BY cid");
    st.bind(1, QString::fromLatin1(table));
    std::vector<std::string> out;
    while (st.step())
        out.push_back(st.columnText(0).toStdString());
    return out;
}

} // namespace

// Raw text must match exactly. "Legal" and " legal" differ from "legal" by case or a space, so
// they read as corporate, just as the empty string does; an unmatched status reads as complete.
// The matching cases name other values than these defaults, since a default would pass whether or
// not it had been recognised.
TEST(Models, TypedAccessorsFallBack) {
    struct Case {
        const char* raw;
        Vertical meeting;
    };
    for (const Case& c : {Case{"legal", Vertical::legal}, Case{"medical", Vertical::medical},
                          Case{"custom", Vertical::custom}, Case{"Legal", Vertical::corporate},
                          Case{" legal", Vertical::corporate}, Case{"", Vertical::corporate}}) {
        EXPECT_EQ(newMeeting(QString::fromLatin1(c.raw))->vertical(), c.meeting) << c.raw;
    }
    struct StatusCase {
        const char* raw;
        MeetingStatus status;
    };
    for (const StatusCase& c :
         {StatusCase{"failed", MeetingStatus::failed},
          StatusCase{"recording", MeetingStatus::recording},
          StatusCase{"Failed", MeetingStatus::complete}, StatusCase{"", MeetingStatus::complete}}) {
        EXPECT_EQ(newMeeting(QStringLiteral("corporate"), QString::fromLatin1(c.raw))->status(),
                  c.status)
            << c.raw;
    }
}

TEST(Models, EveryWriteIsObservedEvenWithAnEqualValue) {
    auto m = newMeeting();
    Recorder r;
    m->observationRegistrar().addObserver(r.observer());
    // Clears the change flag, so that hasChanges() further down can be true only because of the
    // write in between.
    m->markSaved();
    m->setStatus(MeetingStatus::processing);
    EXPECT_EQ(m->statusRaw(), QStringLiteral("processing"));
    // The typed setter writes through the raw property, so its events carry the key "statusRaw"
    // and not "status".
    EXPECT_EQ(r.count(ObservationRegistrar::Event::willSet, "statusRaw"), 1);
    EXPECT_EQ(r.count(ObservationRegistrar::Event::didSet, "statusRaw"), 1);
    EXPECT_TRUE(m->hasChanges());

    m->markSaved();
    // Writes the value the title already has. There is no shortcut for equal values: willSet is
    // still sent and the object still counts as changed. Reading title() for the argument does not
    // disturb the count, which looks at willSet alone.
    m->setTitle(m->title());
    EXPECT_EQ(r.count(ObservationRegistrar::Event::willSet, "title"), 1);
    EXPECT_TRUE(m->hasChanges());

    (void)m->vertical();
    // The count is exactly 1 because nothing earlier in the test reads the vertical while the
    // observer is attached.
    EXPECT_EQ(r.count(ObservationRegistrar::Event::access, "verticalRaw"), 1);
}

TEST(Models, NewObjectsAndRelationships) {
    auto m = newMeeting();
    EXPECT_TRUE(m->insights().empty());
    Insight loose(newUuid(), Date{1}, QStringLiteral("auto"), std::nullopt, QStringLiteral("c"),
                  QStringLiteral("local"), nullptr);
    EXPECT_FALSE(loose.meeting());

    // A weak pointer adds no reference, so it can tell after the block whether the last owner
    // really went. If the insight held its meeting strongly while the meeting held the insight,
    // the pair would survive the block and this would not expire.
    std::weak_ptr<Meeting> gone;
    {
        auto owner = newMeeting();
        auto insight =
            std::make_shared<Insight>(newUuid(), Date{1}, QStringLiteral("auto"), std::nullopt,
                                      QStringLiteral("c"), QStringLiteral("local"), owner);
        owner->setInsights({insight});
        EXPECT_EQ(insight->meeting(), owner);
        gone = owner;
    }
    // A meeting and its insights do not keep each other alive.
    EXPECT_TRUE(gone.expired());
}

// The order of the names matters as well as the names, because the table columns are compared with
// the metadata in the same order further down. An attribute that is added, moved or renamed has to
// be changed here too.
TEST(Models, SchemaMetadataDescribesEveryAttributeInOrder) {
    std::vector<std::string> names;
    for (const auto& a : Meeting::schemaMetadata())
        names.push_back(a.name.toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"id",
                                               "title",
                                               "startedAt",
                                               "endedAt",
                                               "duration",
                                               "verticalRaw",
                                               "audioSourceApp",
                                               "audioFileName",
                                               "statusRaw",
                                               "notes",
                                               "paragraphStarts",
                                               "deletedAt",
                                               "isPending",
                                               "translationSource",
                                               "translationTarget",
                                               "translatedTranscript",
                                               "translatedBriefings",
                                               "translatedTranscriptRefined",
                                               "translatedBriefingsRefined",
                                               "detectedType",
                                               "spokenLanguage",
                                               "segments",
                                               "insights"}));
    std::vector<std::string> withDefault;
    for (const auto& a : Meeting::schemaMetadata()) {
        EXPECT_EQ(a.isUnique, a.name == u"id") << a.name.toStdString();
        if (a.defaultValue)
            withDefault.push_back(a.name.toStdString());
        if (a.type == AttributeType::toMany) {
            // Stops the test before the relationship is dereferenced if there is none.
            ASSERT_TRUE(a.relationship);
            EXPECT_EQ(a.relationship->deleteRule, DeleteRule::cascade);
            EXPECT_EQ(a.relationship->inverseKey, QStringLiteral("meeting"));
            EXPECT_EQ(a.relationship->minimumModelCount, 0);
            EXPECT_EQ(a.relationship->maximumModelCount, 0);
        }
    }
    EXPECT_EQ(withDefault, (std::vector<std::string>{"paragraphStarts", "isPending",
                                                     "translatedTranscriptRefined",
                                                     "translatedBriefingsRefined"}));
    // These three tables have plain attributes: a unique id, no defaults and no relationship of
    // their own.
    for (const auto* metadata : {&transcriptSegmentTableMetadata(), &Insight::schemaMetadata(),
                                 &promptTemplateTableMetadata()}) {
        for (const auto& a : *metadata) {
            EXPECT_EQ(a.isUnique, a.name == u"id");
            EXPECT_FALSE(a.defaultValue);
            EXPECT_FALSE(a.relationship);
        }
    }
    EXPECT_EQ(transcriptSegmentTableMetadata().size(), 8u);
    EXPECT_EQ(Insight::schemaMetadata().size(), 7u);
    EXPECT_EQ(promptTemplateTableMetadata().size(), 8u);
}

TEST(Models, EnumerationsCodeAsTheirRawValue) {
    EXPECT_EQ(encodeMeetingStatus(MeetingStatus::complete), nlohmann::json("complete"));
    EXPECT_EQ(decodeMeetingStatus(nlohmann::json("failed")), MeetingStatus(MeetingStatus::failed));
    EXPECT_EQ(decodeVertical(encodeVertical(Vertical::medical)), Vertical(Vertical::medical));
    // Text that names no status is corrupted data, while a value that is not a string, null
    // included, is a type mismatch.
    const std::vector<std::pair<nlohmann::json, DecodingError::Kind>> bad = {
        {"Complete", DecodingError::Kind::dataCorrupted},
        {"", DecodingError::Kind::dataCorrupted},
        {3, DecodingError::Kind::typeMismatch},
        {nullptr, DecodingError::Kind::typeMismatch}};
    for (const auto& [json, kind] : bad) {
        // EXPECT_THROW would show only the exception's type. Catching it by hand lets the kind be
        // compared, and the explicit failure covers a decode that throws nothing.
        try {
            decodeMeetingStatus(json);
            ADD_FAILURE() << json.dump();
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.kind(), kind) << json.dump();
        }
        EXPECT_THROW(decodeVertical(json), DecodingError);
    }
    EXPECT_THROW(decodeVertical("Legal"), DecodingError);
    EXPECT_EQ(MeetingStatus::fromRawValue(QStringLiteral("processing")),
              MeetingStatus(MeetingStatus::processing));
    EXPECT_FALSE(MeetingStatus::fromRawValue(QStringLiteral("Processing")));
    // The hash is that of the raw string, so equal raw values hash alike whether held as text or
    // as a status.
    EXPECT_EQ(qHash(MeetingStatus(MeetingStatus::failed)), qHash(QStringLiteral("failed")));
}

TEST(StoreSchema, TablesFollowTheMetadataAndDeletingAMeetingCascades) {
    SessionModelContainer c(std::nullopt, true);
    sqlite::Database& db = c.container->database();
    EXPECT_EQ(db.userVersion(), 10000);
    EXPECT_EQ(SchemaV1::versionIdentifier, (SchemaVersion{1, 0, 0}));
    std::vector<QString> entities;
    for (const auto& m : c.container->schema().models()) {
        entities.push_back(m.entityName);
        std::vector<std::string> expected;
        for (const auto& a : *m.attributes) {
            // A to-many relationship has no column in its owner's table. The link is stored on the
            // other side, as the meeting column that the segment insert below fills in.
            if (a.type != AttributeType::toMany)
                expected.push_back(a.name.toStdString());
        }
        EXPECT_EQ(columnNames(db, m.entityName.toLatin1().constData()), expected);
    }
    EXPECT_EQ(entities,
              (std::vector<QString>{"Meeting", "TranscriptSegment", "Insight", "PromptTemplate"}));

    auto meeting = newMeeting();
    {
        ModelContext context(c.container);
        context.insert(meeting);
        // The insights are attached after the meeting was inserted and are never inserted
        // themselves; the save still writes both along with it.
        meeting->setInsights(
            {std::make_shared<Insight>(newUuid(), Date{1}, "a", std::nullopt, "x", "m", meeting),
             std::make_shared<Insight>(newUuid(), Date{1}, "b", std::nullopt, "y", "m", meeting)});
        auto count = db.prepare("SELECT count(*) FROM Meeting");
        ASSERT_TRUE(count.step());
        EXPECT_EQ(count.columnInt(0), 0); // nothing before save
        context.save();
    }
    // No model writes segment rows; an earlier build's would go with their meeting.
    auto segment = db.prepare("INSERT INTO TranscriptSegment (id, \"index\", text, meeting) "
                              "VALUES (?1, 0, 'hi', ?2)");
    segment.bind(1, uuidText(newUuid()));
    segment.bind(2, uuidText(meeting->id()));
    segment.run();
    // Adds up both child tables, so 3 stands for two insights and one segment, and 0 means that
    // neither table kept a row. The -1 cannot be mistaken for a count.
    auto rows = [&] {
        auto st = db.prepare("SELECT (SELECT count(*) FROM Insight) + (SELECT count(*) FROM "
                             "TranscriptSegment)");
        return st.step() ? st.columnInt(0) : -1;
    };
    EXPECT_EQ(rows(), 3);
    ModelContext context(c.container);
    auto fetched = context.fetchMeetings({std::nullopt, true, std::nullopt});
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0]->insights().size(), 2u);
    EXPECT_EQ(fetched[0]->insights()[0]->meeting(), fetched[0]);
    // The one removal has to clear both insights and the segment that was inserted by plain SQL.
    context.remove(fetched[0]);
    context.save();
    EXPECT_EQ(rows(), 0);
}

TEST(StoreContainer, OpensWhereItIsToldAndSharesOneSchema) {
    QTemporaryDir tmp;
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    EXPECT_EQ(SessionModelContainer::defaultStoreDirectory(), data + "/KestrelRoom/Store");

    // With the in-memory flag set the path is ignored, so not even its parent folder is made.
    SessionModelContainer memory(tmp.path() + "/never/there.store", true);
    EXPECT_FALSE(QDir(tmp.path() + "/never").exists());
    EXPECT_TRUE(memory.container->configurations().front().isStoredInMemoryOnly);

    SessionModelContainer atDefault(std::nullopt, false);
    EXPECT_TRUE(QFile::exists(data + "/KestrelRoom/Store/KestrelRoom.store"));

    SessionModelContainer atFile(tmp.path() + "/my.store", false);
    EXPECT_TRUE(QFile::exists(tmp.path() + "/my.store"));
    // The folder of a path given by the caller is not created, so opening fails, whereas the
    // default location above gets its folder made.
    EXPECT_THROW(SessionModelContainer(tmp.path() + "/missing/folder.store", false), sqlite::Error);

    // Compares addresses: the containers share one schema object, not equal copies.
    EXPECT_EQ(&memory.container->schema(), &atFile.container->schema());
    EXPECT_EQ(&atDefault.container->schema(), &SessionModelContainer::schema());
}

// Two kinds of refusal are told apart. A file that is not a database at all fails in SQLite, while
// a readable database with an unknown version or someone else's tables is turned down by the
// container.
TEST(StoreContainer, RefusesFilesThatAreNotStoresOfAKnownVersion) {
    QTemporaryDir tmp;
    {
        // The block closes the file, so its bytes are on disk before the container opens it. 4096
        // times 'x' has no SQLite header.
        QFile f(tmp.path() + "/text.store");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    EXPECT_THROW(SessionModelContainer(tmp.path() + "/text.store", false), sqlite::Error);
    {
        auto db = sqlite::Database::openFile(tmp.path() + "/newer.store");
        db.setUserVersion(20000);
    }
    EXPECT_THROW(SessionModelContainer(tmp.path() + "/newer.store", false), ModelContainerError);
    {
        // The user version is left at SQLite's initial 0, which a brand-new file has too, so here
        // it is the existing table that marks the file as foreign.
        auto db = sqlite::Database::openFile(tmp.path() + "/foreign.store");
        db.exec("CREATE TABLE Something (x)");
    }
    EXPECT_THROW(SessionModelContainer(tmp.path() + "/foreign.store", false), ModelContainerError);
    // A store that failed to open is left as it was.
    auto db = sqlite::Database::openFile(tmp.path() + "/newer.store");
    EXPECT_EQ(db.userVersion(), 20000);
}

TEST(StoreContainer, TheStoreAndItsFolderAreTheOwnersAlone) {
    // With this mask a file created with 0666 would end up as 0644 and a folder created with 0777
    // as 0755, so 0600 and 0700 below cannot come about by default. The mask belongs to the whole
    // process and is put back at the end.
    const mode_t before = ::umask(022);
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    {
        SessionModelContainer atDefault(std::nullopt, false);
        ObjectSessionStore store(atDefault, std::nullopt, QStringLiteral("local"),
                                 data + "/KestrelRoom/Sessions");
        store.save(
            Session{.id = QUuid::createUuid(), .date = Date{1}, .title = QStringLiteral("T")});
        // SQLite keeps the -wal and -shm files beside a store in write-ahead mode while it is
        // open, so they are looked at before the container goes. Either may be absent; the store
        // file itself, with the empty suffix, may not.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            const QString path = data + "/KestrelRoom/Store/KestrelRoom.store" + suffix;
            struct stat st {};
            if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
                EXPECT_NE(std::string(suffix), "") << "no store file";
                continue;
            }
            // The mask drops the file type bits from st_mode and keeps the permissions with the
            // set-id and sticky bits.
            EXPECT_EQ(st.st_mode & 07777, 0600u) << path.toStdString();
        }
        struct stat folder {};
        ASSERT_EQ(::stat(QFile::encodeName(data + "/KestrelRoom/Store").constData(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 07777, 0700u);
    }
    // Session files the store could not take are the owner's too.
    FileSessionStore files(data + "/KestrelRoom/Sessions", data + "/KestrelRoom/Recordings");
    const QUuid id = QUuid::createUuid();
    files.save(Session{.id = id, .date = Date{1}, .title = QStringLiteral("T")});
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(files.filePath(id)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(data + "/KestrelRoom/Sessions").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ::umask(before);
}
