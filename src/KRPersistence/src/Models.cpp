/*
 * Defines the stored models over shared backing data, the JSON coding of their enumerations and
 * the column descriptions of four tables. Enumerations are kept as raw strings, which the model
 * accessors read back with a fallback, while the JSON decoders throw on a string they don't know.
 * A new object creates its own backing data and fills it directly, and a second constructor wraps
 * data that exists already. The schema functions build their lists from a few small helpers, so a
 * column's defaults are set in one place.
 */
#include "KRPersistence/Models.h"

#include "KRPersistence/Coding.h"

#include <QHash>
#include <algorithm>

namespace kr {

// --- ObservationRegistrar ---

int ObservationRegistrar::addObserver(Observer observer) {
    // The number goes up with each registration, also after removals, so a token that was already
    // removed does not match a later observer.
    const int token = nextToken_++;
    observers_.emplace_back(token, std::move(observer));
    return token;
}

// A token that matches no entry leaves the list as it is, so removing twice does no harm.
void ObservationRegistrar::removeObserver(int token) {
    std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

// Calls the observers one after another in the order they were added. The loop walks the container
// itself, not a copy, so an observer must not add or remove observers during its call.
void ObservationRegistrar::notify(Event event, std::string_view key) const {
    for (const auto& [token, observer] : observers_)
        observer(event, key);
}

// --- MeetingStatus and enumeration coding ---

std::optional<MeetingStatus> MeetingStatus::fromRawValue(const QString& raw) {
    // Comparing with rawValue() keeps the strings in one place, so a new status needs its text
    // only there. The match is exact and case-sensitive: "failed" gives a status, "Failed" gives
    // nullopt.
    for (auto c : allCases()) {
        if (MeetingStatus(c).rawValue() == raw)
            return MeetingStatus(c);
    }
    return std::nullopt;
}

QString MeetingStatus::rawValue() const {
    switch (case_) {
    case recording:
        return QStringLiteral("recording");
    case processing:
        return QStringLiteral("processing");
    case complete:
        return QStringLiteral("complete");
    case failed:
        return QStringLiteral("failed");
    }
    // Reached only if case_ holds none of the four values above; the result is then a null string,
    // which fromRawValue() does not accept.
    return {};
}

// Hashes the same text that identifies the status when stored, so equal statuses get equal hashes
// for the same seed.
size_t qHash(MeetingStatus s, size_t seed) {
    return ::qHash(s.rawValue(), seed);
}

namespace {

// The type is checked first so that a number or null is reported as a DecodingError instead of the
// JSON library's own exception from get().
QString decodeRaw(const nlohmann::json& json) {
    if (!json.is_string())
        throw DecodingError(DecodingError::Kind::typeMismatch, QString(),
                            QStringLiteral("expected a string"));
    return QString::fromStdString(json.get<std::string>());
}

} // namespace

nlohmann::json encodeMeetingStatus(MeetingStatus s) {
    return s.rawValue().toStdString();
}

// Fails in two distinct ways: a value that is no string is a typeMismatch from decodeRaw(), a
// string outside the known statuses is dataCorrupted. Unlike Meeting::status(), it has no
// fallback.
MeetingStatus decodeMeetingStatus(const nlohmann::json& json) {
    const QString raw = decodeRaw(json);
    if (const auto s = MeetingStatus::fromRawValue(raw))
        return *s;
    throw DecodingError(DecodingError::Kind::dataCorrupted, QString(),
                        QStringLiteral("unknown status \"%1\"").arg(raw));
}

nlohmann::json encodeVertical(Vertical v) {
    return v.rawValue().toStdString();
}

// Follows the same rules as decodeMeetingStatus(): an unknown string throws here, whereas
// Meeting::vertical() would answer with corporate.
Vertical decodeVertical(const nlohmann::json& json) {
    const QString raw = decodeRaw(json);
    if (const auto v = Vertical::fromRawValue(raw))
        return *v;
    throw DecodingError(DecodingError::Kind::dataCorrupted, QString(),
                        QStringLiteral("unknown vertical \"%1\"").arg(raw));
}

// --- schema metadata ---

namespace {

using T = AttributeType;

// Describes a plain column, and the helpers below change only what differs. A defaultValue of
// nullopt means that none is declared, which is not the same as a declared false or an empty
// array.
AttributeMetadata attr(const char* name, AttributeType type, bool optional = false,
                       std::optional<nlohmann::json> defaultValue = std::nullopt) {
    // The values are given by position, so their order must follow the member order of
    // AttributeMetadata.
    AttributeMetadata m{QString::fromLatin1(name),
                        QString::fromLatin1(name),
                        type,
                        optional,
                        std::move(defaultValue),
                        false,
                        QString(),
                        std::nullopt};
    return m;
}

AttributeMetadata uniqueId() {
    AttributeMetadata m = attr("id", T::uuid);
    m.isUnique = true;
    return m;
}

// Here inverse names the attribute on the destination that points back. For "insights" that is
// "meeting", which Insight declares through toOne(), so the two names must stay in step.
AttributeMetadata toMany(const char* name, const char* destination, const char* inverse) {
    AttributeMetadata m = attr(name, T::toMany);
    m.destination = QString::fromLatin1(destination);
    m.relationship = RelationshipMetadata{DeleteRule::cascade, 0, 0, QString::fromLatin1(inverse)};
    return m;
}

// The link is optional, and no delete rule is attached here: the cascade is declared on the
// to-many side alone.
AttributeMetadata toOne(const char* name, const char* destination) {
    AttributeMetadata m = attr(name, T::toOne, true);
    m.destination = QString::fromLatin1(destination);
    return m;
}

} // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<AttributeMetadata>& Meeting::schemaMetadata() {
    static const std::vector<AttributeMetadata> metadata = {
        uniqueId(),
        attr("title", T::string),
        attr("startedAt", T::date),
        attr("endedAt", T::date, true),
        attr("duration", T::double_),
        attr("verticalRaw", T::string),
        attr("audioSourceApp", T::string, true),
        attr("audioFileName", T::string, true),
        attr("statusRaw", T::string),
        attr("notes", T::string, true),
        attr("paragraphStarts", T::doubleList, false, nlohmann::json::array()),
        attr("deletedAt", T::date, true),
        attr("isPending", T::boolean, false, false),
        attr("translationSource", T::string, true),
        attr("translationTarget", T::string, true),
        attr("translatedTranscript", T::string, true),
        attr("translatedBriefings", T::stringMap),
        attr("translatedTranscriptRefined", T::boolean, false, false),
        attr("translatedBriefingsRefined", T::boolMap, false, nlohmann::json::object()),
        attr("detectedType", T::string, true),
        attr("spokenLanguage", T::string, true),
        // No attribute: the rows of the unread segment table, whose deletion
        // with their meeting this relationship declares.
        toMany("segments", transcriptSegmentTableName, "meeting"),
        toMany("insights", "Insight", "meeting"),
    };
    return metadata;
}

// The "meeting" entry is the inverse that "segments" names in Meeting::schemaMetadata().
const std::vector<AttributeMetadata>& transcriptSegmentTableMetadata() {
    static const std::vector<AttributeMetadata> metadata = {
        uniqueId(),
        attr("index", T::int64),
        attr("startTime", T::double_),
        attr("endTime", T::double_),
        attr("text", T::string),
        attr("speakerLabel", T::string, true),
        attr("confidence", T::float32, true),
        toOne("meeting", "Meeting"),
    };
    return metadata;
}

const std::vector<AttributeMetadata>& Insight::schemaMetadata() {
    static const std::vector<AttributeMetadata> metadata = {
        uniqueId(),
        attr("createdAt", T::date),
        attr("kind", T::string),
        attr("templateID", T::uuid, true),
        attr("content", T::string),
        attr("modelIdentifier", T::string),
        toOne("meeting", "Meeting"),
    };
    return metadata;
}

const std::vector<AttributeMetadata>& promptTemplateTableMetadata() {
    static const std::vector<AttributeMetadata> metadata = {
        uniqueId(),
        attr("name", T::string),
        attr("verticalRaw", T::string),
        attr("systemPrompt", T::string),
        attr("userPromptFormat", T::string),
        attr("isBuiltIn", T::boolean),
        attr("createdAt", T::date),
        attr("updatedAt", T::date),
    };
    return metadata;
}

// --- Meeting ---

Meeting::Meeting(QUuid id, QString title, Date startedAt, std::optional<Date> endedAt,
                 double duration, Vertical vertical, std::optional<QString> audioSourceApp,
                 std::optional<QString> audioFileName, MeetingStatus status,
                 std::optional<QString> notes, std::vector<double> paragraphStarts,
                 std::optional<Date> deletedAt, bool isPending,
                 std::optional<QString> translationSource, std::optional<QString> translationTarget,
                 std::optional<QString> translatedTranscript, TextMap translatedBriefings,
                 bool translatedTranscriptRefined, FlagMap translatedBriefingsRefined,
                 std::optional<QString> detectedType, std::optional<QString> spokenLanguage)
    : PersistentModel(std::make_shared<MeetingData>(), true) {
    // Initial values go straight to the backing data, without notices.
    MeetingData& d = *data_;
    d.id = id;
    d.title = std::move(title);
    d.startedAt = startedAt;
    d.endedAt = endedAt;
    d.duration = duration;
    // The enumeration is stored as text, as is the status below; vertical() and status() turn the
    // text back.
    d.verticalRaw = vertical.rawValue();
    d.audioSourceApp = std::move(audioSourceApp);
    d.audioFileName = std::move(audioFileName);
    d.statusRaw = status.rawValue();
    d.notes = std::move(notes);
    d.paragraphStarts = std::move(paragraphStarts);
    d.deletedAt = deletedAt;
    d.isPending = isPending;
    d.translationSource = std::move(translationSource);
    d.translationTarget = std::move(translationTarget);
    d.translatedTranscript = std::move(translatedTranscript);
    d.translatedBriefings = std::move(translatedBriefings);
    d.translatedTranscriptRefined = translatedTranscriptRefined;
    d.translatedBriefingsRefined = std::move(translatedBriefingsRefined);
    d.detectedType = std::move(detectedType);
    d.spokenLanguage = std::move(spokenLanguage);
    // A new meeting starts without insights; they need the meeting to exist first and are attached
    // afterwards with setInsights().
    d.insights.clear();
}

// Adopts the given data as it is and passes false where the constructor for a new meeting passes
// true.
Meeting::Meeting(std::shared_ptr<MeetingData> backingData)
    : PersistentModel(std::move(backingData), false) {}

// An unknown stored text reads as corporate, but verticalRaw itself is left unchanged, so reading
// does not lose the original value.
Vertical Meeting::vertical() const {
    return Vertical::fromRawValue(verticalRaw()).value_or(Vertical::corporate);
}

// An unknown stored text reads as complete, again without touching statusRaw.
MeetingStatus Meeting::status() const {
    return MeetingStatus::fromRawValue(statusRaw()).value_or(MeetingStatus::complete);
}

// --- Insight ---

Insight::Insight(QUuid id, Date createdAt, QString kind, std::optional<QUuid> templateID,
                 QString content, QString modelIdentifier, const std::shared_ptr<Meeting>& meeting)
    : PersistentModel(std::make_shared<InsightData>(), true) {
    InsightData& d = *data_;
    d.id = id;
    d.createdAt = createdAt;
    d.kind = std::move(kind);
    d.templateID = templateID;
    d.content = std::move(content);
    d.modelIdentifier = std::move(modelIdentifier);
    // The relationship is stored last, through the ordinary write.
    setMeeting(meeting);
}

Insight::Insight(std::shared_ptr<InsightData> backingData)
    : PersistentModel(std::move(backingData), false) {}

// Gives the caller a shared owner of the meeting, or null if none was set or the meeting no longer
// exists. The access is registered before the value is read.
std::shared_ptr<Meeting> Insight::meeting() const {
    registrar_.access("meeting");
    return data_->meeting.lock();
}

// Only a weak pointer is kept, so an insight does not keep its meeting alive. Passing null clears
// the link.
void Insight::setMeeting(const std::shared_ptr<Meeting>& meeting) {
    write("meeting", &BackingData::meeting, std::weak_ptr<Meeting>(meeting));
}

} // namespace kr
