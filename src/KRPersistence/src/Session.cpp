#include "KRPersistence/Session.h"

#include "KRCore/JsonNesting.h"
#include "KRCore/TextServices.h"
#include "KRPersistence/Coding.h"

#include <cmath>
#include <cstddef>
#include <string_view>

namespace kr {

using ojson = nlohmann::ordered_json;

namespace {

bool textEqual(const QString& a, const QString& b) {
    return a == b || text::canonicallyEqual(a, b);
}

bool textEqual(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (a.has_value() != b.has_value())
        return false;
    return !a || textEqual(*a, *b);
}

bool dateEqual(const std::optional<Date>& a, const std::optional<Date>& b) {
    if (a.has_value() != b.has_value())
        return false;
    return !a || a->secondsSinceReference == b->secondsSinceReference;
}

bool listEqual(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i]))
            return false;
    }
    return true;
}

// Keys are the same key when they are canonically equivalent, so both maps are
// looked at through normalized keys.
template <typename Map, typename ValueEqual>
bool mapEqual(const Map& a, const Map& b, ValueEqual valueEqual) {
    if (a.size() != b.size())
        return false;
    std::map<QString, typename Map::mapped_type> nb;
    for (const auto& [k, v] : b)
        nb.emplace(text::nfc(k), v);
    if (nb.size() != b.size())
        return false;
    for (const auto& [k, v] : a) {
        const auto it = nb.find(text::nfc(k));
        if (it == nb.end() || !valueEqual(v, it->second))
            return false;
        nb.erase(it);
    }
    return nb.empty();
}

bool textMapEqual(const TextMap& a, const TextMap& b) {
    return mapEqual(a, b, [](const QString& x, const QString& y) { return textEqual(x, y); });
}

bool flagMapEqual(const FlagMap& a, const FlagMap& b) {
    return mapEqual(a, b, [](bool x, bool y) { return x == y; });
}

std::string utf8(const QString& s) {
    return s.toStdString();
}

QString fromUtf8(const std::string& s) {
    return QString::fromStdString(s);
}

// --- decoding helpers: every one is strict about the JSON kind ---

using Kind = DecodingError::Kind;

const ojson* member(const ojson& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

const ojson& required(const ojson& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end())
        throw DecodingError(Kind::keyNotFound, QString::fromLatin1(name),
                            QStringLiteral("missing"));
    if (it->is_null())
        throw DecodingError(Kind::valueNotFound, QString::fromLatin1(name), QStringLiteral("null"));
    return *it;
}

QString asText(const ojson& v, const char* name) {
    if (!v.is_string())
        throw DecodingError(Kind::typeMismatch, QString::fromLatin1(name),
                            QStringLiteral("expected a string"));
    return fromUtf8(v.get_ref<const std::string&>());
}

double asNumber(const ojson& v, const char* name) {
    if (!v.is_number())
        throw DecodingError(Kind::typeMismatch, QString::fromLatin1(name),
                            QStringLiteral("expected a number"));
    return v.get<double>();
}

bool asBool(const ojson& v, const char* name) {
    if (!v.is_boolean())
        throw DecodingError(Kind::typeMismatch, QString::fromLatin1(name),
                            QStringLiteral("expected true or false"));
    return v.get<bool>();
}

std::optional<QString> optionalText(const ojson& o, const char* name) {
    const ojson* v = member(o, name);
    return v ? std::optional<QString>(asText(*v, name)) : std::nullopt;
}

// A JSON object of `Map`'s values, each read by `value` (absent: empty).
template <typename Map, typename Read>
Map objectMap(const ojson& o, const char* name, Read value) {
    Map out;
    const ojson* v = member(o, name);
    if (!v)
        return out;
    if (!v->is_object())
        throw DecodingError(Kind::typeMismatch, QString::fromLatin1(name),
                            QStringLiteral("expected an object"));
    for (const auto& [k, item] : v->items())
        out[fromUtf8(k)] = value(item, name);
    return out;
}

TextMap textMap(const ojson& o, const char* name) {
    return objectMap<TextMap>(o, name, asText);
}

FlagMap flagMap(const ojson& o, const char* name) {
    return objectMap<FlagMap>(o, name, asBool);
}

ojson encodeValue(const QString& v) {
    return utf8(v);
}

ojson encodeValue(bool v) {
    return v;
}

template <typename Map>
ojson encodeMap(const Map& m) {
    ojson out = ojson::object();
    for (const auto& [k, v] : m)
        out[utf8(k)] = encodeValue(v);
    return out;
}

double finiteOrThrow(double v, const char* name) {
    if (!std::isfinite(v))
        throw EncodingError(QString::fromLatin1(name), QStringLiteral("number is not finite"));
    return v;
}

} // namespace

bool operator==(const SessionSummary& a, const SessionSummary& b) {
    return a.id == b.id && a.date.secondsSinceReference == b.date.secondsSinceReference &&
           textEqual(a.title, b.title) && textEqual(a.audioFileName, b.audioFileName) &&
           a.duration == b.duration && dateEqual(a.deletedAt, b.deletedAt) &&
           a.isPending == b.isPending && textEqual(a.detectedType, b.detectedType);
}

SessionSummary Session::summary() const {
    return SessionSummary{.id = id,
                          .date = date,
                          .title = title,
                          .audioFileName = audioFileName,
                          .duration = duration,
                          .deletedAt = deletedAt,
                          .isPending = isPending,
                          .detectedType = detectedType};
}

std::optional<QString> Session::spokenLanguageOrSource() const {
    if (spokenLanguage)
        return spokenLanguage;
    if (translationSource && !translationSource->isEmpty())
        return translationSource;
    return std::nullopt;
}

bool operator==(const Session& a, const Session& b) {
    return a.id == b.id && a.date.secondsSinceReference == b.date.secondsSinceReference &&
           textEqual(a.title, b.title) && textEqual(a.transcript, b.transcript) &&
           textEqual(a.audioFileName, b.audioFileName) && a.duration == b.duration &&
           listEqual(a.paragraphStarts, b.paragraphStarts) && dateEqual(a.deletedAt, b.deletedAt) &&
           a.isPending == b.isPending && textMapEqual(a.briefings, b.briefings) &&
           textEqual(a.translationSource, b.translationSource) &&
           textEqual(a.translationTarget, b.translationTarget) &&
           textEqual(a.translatedTranscript, b.translatedTranscript) &&
           textMapEqual(a.translatedBriefings, b.translatedBriefings) &&
           a.translatedTranscriptRefined == b.translatedTranscriptRefined &&
           flagMapEqual(a.translatedBriefingsRefined, b.translatedBriefingsRefined) &&
           textEqual(a.detectedType, b.detectedType) &&
           textEqual(a.spokenLanguage, b.spokenLanguage);
}

nlohmann::ordered_json Session::toJson() const {
    ojson j = ojson::object();
    j["id"] = utf8(uuidText(id));
    j["date"] = finiteOrThrow(date.secondsSinceReference, "date");
    j["title"] = utf8(title);
    j["transcript"] = utf8(transcript);
    if (audioFileName)
        j["audioFileName"] = utf8(*audioFileName);
    j["duration"] = finiteOrThrow(duration, "duration");
    ojson starts = ojson::array();
    for (double s : paragraphStarts)
        starts.push_back(finiteOrThrow(s, "paragraphStarts"));
    j["paragraphStarts"] = std::move(starts);
    if (deletedAt)
        j["deletedAt"] = finiteOrThrow(deletedAt->secondsSinceReference, "deletedAt");
    j["isPending"] = isPending;
    j["briefings"] = encodeMap(briefings);
    if (translationSource)
        j["translationSource"] = utf8(*translationSource);
    if (translationTarget)
        j["translationTarget"] = utf8(*translationTarget);
    if (translatedTranscript)
        j["translatedTranscript"] = utf8(*translatedTranscript);
    j["translatedBriefings"] = encodeMap(translatedBriefings);
    j["translatedTranscriptRefined"] = translatedTranscriptRefined;
    j["translatedBriefingsRefined"] = encodeMap(translatedBriefingsRefined);
    if (detectedType)
        j["detectedType"] = utf8(*detectedType);
    if (spokenLanguage)
        j["spokenLanguage"] = utf8(*spokenLanguage);
    return j;
}

Session Session::fromJson(const nlohmann::ordered_json& o) {
    if (!o.is_object())
        throw DecodingError(Kind::typeMismatch, QString(), QStringLiteral("expected an object"));

    const QString idText = asText(required(o, "id"), "id");
    const auto id = uuidFromText(idText);
    if (!id)
        throw DecodingError(Kind::dataCorrupted, QStringLiteral("id"),
                            QStringLiteral("not a UUID"));
    Session s{.id = *id,
              .date = Date{asNumber(required(o, "date"), "date")},
              .title = asText(required(o, "title"), "title"),
              .transcript = asText(required(o, "transcript"), "transcript")};
    s.audioFileName = optionalText(o, "audioFileName");
    if (const ojson* v = member(o, "duration"))
        s.duration = asNumber(*v, "duration");
    if (const ojson* v = member(o, "paragraphStarts")) {
        if (!v->is_array())
            throw DecodingError(Kind::typeMismatch, QStringLiteral("paragraphStarts"),
                                QStringLiteral("expected an array"));
        s.paragraphStarts.reserve(v->size());
        for (const auto& e : *v)
            s.paragraphStarts.push_back(asNumber(e, "paragraphStarts"));
    }
    if (const ojson* v = member(o, "deletedAt"))
        s.deletedAt = Date{asNumber(*v, "deletedAt")};
    if (const ojson* v = member(o, "isPending"))
        s.isPending = asBool(*v, "isPending");
    s.briefings = textMap(o, "briefings");
    s.translationSource = optionalText(o, "translationSource");
    s.translationTarget = optionalText(o, "translationTarget");
    s.translatedTranscript = optionalText(o, "translatedTranscript");
    s.translatedBriefings = textMap(o, "translatedBriefings");
    if (const ojson* v = member(o, "translatedTranscriptRefined"))
        s.translatedTranscriptRefined = asBool(*v, "translatedTranscriptRefined");
    s.translatedBriefingsRefined = flagMap(o, "translatedBriefingsRefined");
    s.detectedType = optionalText(o, "detectedType");
    s.spokenLanguage = optionalText(o, "spokenLanguage");
    return s;
}

QByteArray Session::toJsonBytes() const {
    std::string text;
    try {
        text = toJson().dump(2);
    } catch (const nlohmann::json::exception& e) {
        throw EncodingError(QString(), QString::fromUtf8(e.what()));
    }
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

Session Session::fromJsonBytes(const QByteArray& bytes) {
    if (json_nesting::nestsDeeperThan(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
        throw DecodingError(
            Kind::dataCorrupted, QString(),
            QStringLiteral("nested deeper than %1 levels").arg(json_nesting::maxDepth));
    ojson parsed;
    try {
        parsed = ojson::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const nlohmann::json::exception& e) {
        throw DecodingError(Kind::dataCorrupted, QString(), QString::fromUtf8(e.what()));
    }
    return fromJson(parsed);
}

Session Session::withFiniteNumbers() const {
    Session out = *this;
    if (!std::isfinite(out.duration))
        out.duration = 0;
    double previous = 0;
    for (double& s : out.paragraphStarts) {
        if (!std::isfinite(s))
            s = previous;
        previous = s;
    }
    return out;
}

} // namespace kr
