#pragma once

#include "KRCore/Identifiers.h"
#include "KRCore/Vertical.h"
#include "KRPersistence/Session.h"

#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

// The persistent models of the object store: plain classes whose attribute
// values live in a backing record that the store layer fills from, and writes
// back to, the SQLite rows of the entity of the same name.
namespace kr {

class Meeting;
class Insight;

// Tells observers of attribute reads and writes. A write is always reported,
// even when the new value equals the old one.
class ObservationRegistrar {
public:
    enum class Event { access, willSet, didSet };
    using Observer = std::function<void(Event, std::string_view key)>;

    int addObserver(Observer observer);
    void removeObserver(int token);

    void access(std::string_view key) const { notify(Event::access, key); }
    template <typename F>
    void withMutation(std::string_view key, F&& change) {
        notify(Event::willSet, key);
        change();
        notify(Event::didSet, key);
    }

private:
    void notify(Event event, std::string_view key) const;
    std::vector<std::pair<int, Observer>> observers_;
    int nextToken_ = 1;
};

// --- schema description ---

enum class AttributeType {
    uuid,
    string,
    date,
    double_,
    int64,
    float32,
    boolean,
    doubleList,
    stringMap,
    boolMap,
    toMany,
    toOne
};
enum class DeleteRule { nullify, cascade, deny, noAction };

struct RelationshipMetadata {
    DeleteRule deleteRule = DeleteRule::nullify;
    int minimumModelCount = 0;
    int maximumModelCount = 0; // 0: no limit
    QString inverseKey;
};

struct AttributeMetadata {
    QString name; // schema name
    QString key;  // key in the backing data
    AttributeType type;
    bool isOptional = false;
    std::optional<nlohmann::json> defaultValue;
    bool isUnique = false;
    // For relationships: the entity at the other end.
    QString destination;
    // Declared on the owning side only.
    std::optional<RelationshipMetadata> relationship;
};

// --- MeetingStatus ---

class MeetingStatus {
public:
    enum Case { recording, processing, complete, failed };
    constexpr MeetingStatus(Case c) : case_(c) {}

    static std::optional<MeetingStatus> fromRawValue(const QString& raw);
    static constexpr std::array<Case, 4> allCases() {
        return {recording, processing, complete, failed};
    }
    QString rawValue() const;
    constexpr Case value() const { return case_; }
    constexpr operator Case() const { return case_; }
    friend constexpr bool operator==(MeetingStatus a, MeetingStatus b) {
        return a.case_ == b.case_;
    }

private:
    Case case_;
};

size_t qHash(MeetingStatus s, size_t seed = 0);

// Single-string coding of the two enumerations: the raw value. Decoding throws
// DecodingError (dataCorrupted for an unknown text, typeMismatch for a non-string).
nlohmann::json encodeMeetingStatus(MeetingStatus s);
MeetingStatus decodeMeetingStatus(const nlohmann::json& json);
nlohmann::json encodeVertical(Vertical v);
Vertical decodeVertical(const nlohmann::json& json);

// One stored model object: attribute values in a shared backing record, an
// observation registrar, and the change flag the store layer saves by.
template <typename Data>
class PersistentModel {
public:
    using BackingData = Data;

    const std::shared_ptr<Data>& persistentBackingData() const { return data_; }
    void setPersistentBackingData(std::shared_ptr<Data> data) { data_ = std::move(data); }
    ObservationRegistrar& observationRegistrar() const { return registrar_; }

    // Whether a write happened since the object was made or last saved.
    bool hasChanges() const { return changed_; }
    void markSaved() { changed_ = false; }

protected:
    PersistentModel(std::shared_ptr<Data> data, bool isNew)
        : data_(std::move(data)), changed_(isNew) {}

    template <typename M>
    const auto& read(std::string_view key, M Data::*member) const {
        registrar_.access(key);
        return (*data_).*member;
    }
    template <typename M, typename V>
    void write(std::string_view key, M Data::*member, V&& value) {
        registrar_.withMutation(key, [&] { (*data_).*member = std::forward<V>(value); });
        changed_ = true;
    }

    std::shared_ptr<Data> data_;
    mutable ObservationRegistrar registrar_;
    bool changed_;
};

#define KR_ATTRIBUTE(Type, name, Setter)                                                           \
    const Type& name() const {                                                                     \
        return read(#name, &BackingData::name);                                                    \
    }                                                                                              \
    void Setter(Type value) {                                                                      \
        write(#name, &BackingData::name, std::move(value));                                        \
    }

struct MeetingData {
    QUuid id;
    QString title;
    Date startedAt;
    std::optional<Date> endedAt;
    double duration = 0;
    QString verticalRaw;
    std::optional<QString> audioSourceApp;
    std::optional<QString> audioFileName;
    QString statusRaw;
    std::optional<QString> notes;
    std::vector<double> paragraphStarts;
    std::optional<Date> deletedAt;
    bool isPending = false;
    std::optional<QString> translationSource;
    std::optional<QString> translationTarget;
    std::optional<QString> translatedTranscript;
    TextMap translatedBriefings;
    bool translatedTranscriptRefined = false;
    FlagMap translatedBriefingsRefined;
    std::optional<QString> detectedType;
    std::optional<QString> spokenLanguage;
    std::vector<std::shared_ptr<Insight>> insights;
};

// One session in the object store; its insights hold the briefings.
class Meeting final : public PersistentModel<MeetingData> {
public:
    static constexpr const char* entityName = "Meeting";

    Meeting(QUuid id, QString title, Date startedAt, std::optional<Date> endedAt, double duration,
            Vertical vertical, std::optional<QString> audioSourceApp,
            std::optional<QString> audioFileName, MeetingStatus status,
            std::optional<QString> notes, std::vector<double> paragraphStarts,
            std::optional<Date> deletedAt, bool isPending, std::optional<QString> translationSource,
            std::optional<QString> translationTarget, std::optional<QString> translatedTranscript,
            TextMap translatedBriefings, bool translatedTranscriptRefined,
            FlagMap translatedBriefingsRefined, std::optional<QString> detectedType,
            std::optional<QString> spokenLanguage);
    // For the store layer: an object around the values of a stored row.
    explicit Meeting(std::shared_ptr<MeetingData> backingData);

    static const std::vector<AttributeMetadata>& schemaMetadata();

    KR_ATTRIBUTE(QUuid, id, setId)
    KR_ATTRIBUTE(QString, title, setTitle)
    KR_ATTRIBUTE(Date, startedAt, setStartedAt)
    KR_ATTRIBUTE(std::optional<Date>, endedAt, setEndedAt)
    KR_ATTRIBUTE(double, duration, setDuration)
    KR_ATTRIBUTE(QString, verticalRaw, setVerticalRaw)
    KR_ATTRIBUTE(std::optional<QString>, audioSourceApp, setAudioSourceApp)
    KR_ATTRIBUTE(std::optional<QString>, audioFileName, setAudioFileName)
    KR_ATTRIBUTE(QString, statusRaw, setStatusRaw)
    KR_ATTRIBUTE(std::optional<QString>, notes, setNotes)
    KR_ATTRIBUTE(std::vector<double>, paragraphStarts, setParagraphStarts)
    KR_ATTRIBUTE(std::optional<Date>, deletedAt, setDeletedAt)
    KR_ATTRIBUTE(bool, isPending, setIsPending)
    KR_ATTRIBUTE(std::optional<QString>, translationSource, setTranslationSource)
    KR_ATTRIBUTE(std::optional<QString>, translationTarget, setTranslationTarget)
    KR_ATTRIBUTE(std::optional<QString>, translatedTranscript, setTranslatedTranscript)
    KR_ATTRIBUTE(TextMap, translatedBriefings, setTranslatedBriefings)
    KR_ATTRIBUTE(bool, translatedTranscriptRefined, setTranslatedTranscriptRefined)
    KR_ATTRIBUTE(FlagMap, translatedBriefingsRefined, setTranslatedBriefingsRefined)
    KR_ATTRIBUTE(std::optional<QString>, detectedType, setDetectedType)
    KR_ATTRIBUTE(std::optional<QString>, spokenLanguage, setSpokenLanguage)
    KR_ATTRIBUTE(std::vector<std::shared_ptr<Insight>>, insights, setInsights)

    // `corporate` when verticalRaw names no vertical.
    Vertical vertical() const;
    void setVertical(Vertical v) { setVerticalRaw(v.rawValue()); }
    // `complete` when statusRaw names no status.
    MeetingStatus status() const;
    void setStatus(MeetingStatus s) { setStatusRaw(s.rawValue()); }
};

struct InsightData {
    QUuid id;
    Date createdAt;
    QString kind;
    std::optional<QUuid> templateID;
    QString content;
    QString modelIdentifier;
    std::weak_ptr<Meeting> meeting;
};

// One briefing of a meeting.
class Insight final : public PersistentModel<InsightData> {
public:
    static constexpr const char* entityName = "Insight";

    Insight(QUuid id, Date createdAt, QString kind, std::optional<QUuid> templateID,
            QString content, QString modelIdentifier, const std::shared_ptr<Meeting>& meeting);
    explicit Insight(std::shared_ptr<InsightData> backingData);

    static const std::vector<AttributeMetadata>& schemaMetadata();

    KR_ATTRIBUTE(QUuid, id, setId)
    KR_ATTRIBUTE(Date, createdAt, setCreatedAt)
    KR_ATTRIBUTE(QString, kind, setKind)
    KR_ATTRIBUTE(std::optional<QUuid>, templateID, setTemplateID)
    KR_ATTRIBUTE(QString, content, setContent)
    KR_ATTRIBUTE(QString, modelIdentifier, setModelIdentifier)

    // The to-one side of Meeting.insights; held weakly so that a meeting and its
    // insights never keep one another alive.
    std::shared_ptr<Meeting> meeting() const;
    void setMeeting(const std::shared_ptr<Meeting>& meeting);
};

// The two tables of schema 1.0.0 that no model stands for: TranscriptSegment
// (timed pieces of a transcript, with a foreign key to their Meeting that
// cascades) and PromptTemplate (named prompts). The program neither writes nor
// reads their rows, but stored files need them: every store file of version
// 1.0.0 has them, and the builds that made those files read TranscriptSegment
// with every meeting they fetch, so a store made without the table would look
// empty to them. The tables therefore stay in the schema, described here alone.
const std::vector<AttributeMetadata>& transcriptSegmentTableMetadata();
const std::vector<AttributeMetadata>& promptTemplateTableMetadata();
inline constexpr const char* transcriptSegmentTableName = "TranscriptSegment";
inline constexpr const char* promptTemplateTableName = "PromptTemplate";

#undef KR_ATTRIBUTE

} // namespace kr
