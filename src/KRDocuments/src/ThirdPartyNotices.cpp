/*
 * Turns a JSON table of third-party components and a folder of licence files into the clauses of a
 * notices document. load() reads the table, pulls in the text files and then checks that the ids
 * used by licences, libraries and models resolve, throwing ThirdPartyNoticesError at the first
 * failure. clauses() relies on that check and uses the pointers from licence() and text() without
 * testing them. builtIn() loads once from the app's resources and falls back to empty notices.
 */
#include "KRDocuments/ThirdPartyNotices.h"

#include <QFile>
#include <QStringDecoder>
#include <nlohmann/json.hpp>

namespace kr {

namespace {

using Kind = ThirdPartyNoticesError::Kind;

QString describe(Kind kind, const QString& subject) {
    switch (kind) {
    case Kind::unreadableTable:
        return QStringLiteral("third-party table unreadable: ") + subject;
    case Kind::unknownLicence:
        return QStringLiteral("unknown licence: ") + subject;
    case Kind::unknownText:
        return QStringLiteral("unknown licence text: ") + subject;
    case Kind::unreadableText:
        return QStringLiteral("licence text unreadable: ") + subject;
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // when a new kind is not handled.
    return subject;
}

std::optional<QString> readNoticeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens in this conversion to QString, so the error flag is read after it. One
    // malformed sequence rejects the whole file instead of leaving replacement characters in a
    // notice.
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString stringField(const nlohmann::json& object, const char* key, const QString& where,
                    bool required = true) {
    // find() gives end() on a value that is not an object, so a stray number or string among the
    // entries fails at its first required field.
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        // An optional field of the wrong type counts as absent, while a required one throws with a
        // subject such as texts.file.
        if (required)
            throw ThirdPartyNoticesError(Kind::unreadableTable, where + u'.' + QLatin1String(key));
        return {};
    }
    return QString::fromStdString(it->get<std::string>());
}

QStringList listField(const nlohmann::json& object, const char* key, const QString& where) {
    QStringList list;
    const auto it = object.find(key);
    // A missing list is empty, but a value of another type, or an element that is not a string,
    // throws.
    if (it == object.end())
        return list;
    if (!it->is_array())
        throw ThirdPartyNoticesError(Kind::unreadableTable, where + u'.' + QLatin1String(key));
    for (const auto& element : *it) {
        if (!element.is_string())
            throw ThirdPartyNoticesError(Kind::unreadableTable, where + u'.' + QLatin1String(key));
        list.append(QString::fromStdString(element.get<std::string>()));
    }
    return list;
}

// The reference points into table, which must outlive it; load() holds the table in a local for
// its whole run.
const nlohmann::json& arrayField(const nlohmann::json& table, const char* key) {
    const auto it = table.find(key);
    if (it == table.end() || !it->is_array())
        throw ThirdPartyNoticesError(Kind::unreadableTable, QLatin1String(key));
    return *it;
}

// A licence text as a clause body: the file's own text with its closing line
// breaks dropped, since the fence closes the block.
QString bodyText(QString text) {
    // Breaks are dropped one character at a time, so Windows line ends and several blank lines go
    // too, while trailing spaces stay.
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    return text;
}

const QString aboutBody = QStringLiteral(
    "Kestrel Room includes and links the outside components listed below. Each of them is used "
    "under its own open-source licence, whose text is reproduced in this document. Kestrel Room "
    "itself is proprietary software of Fernhollow Works LLC; these notices apply only to the "
    "listed components.\n"
    "\n"
    "The libraries are those of the operating system (Debian packages), linked dynamically. You "
    "may replace the libraries under the GNU licences with modified versions of your own; their "
    "complete source code is available from Debian (for example with \"apt-get source\") and from "
    "their projects. The system's C and C++ runtime libraries are not listed.");

} // namespace

// what() carries the readable sentence, while kind_ and subject_ keep its parts for callers that
// tell the cases apart.
ThirdPartyNoticesError::ThirdPartyNoticesError(Kind kind, const QString& subject)
    : std::runtime_error(describe(kind, subject).toStdString()), kind_(kind), subject_(subject) {}

QString ThirdPartyNotices::sourcePath() {
    return QStringLiteral("resources/legal/third-party.json");
}

ThirdPartyNotices ThirdPartyNotices::load(const QString& folder) {
    const QString tablePath = folder + QStringLiteral("/third-party.json");
    const std::optional<QString> tableText = readNoticeFile(tablePath);
    if (!tableText)
        throw ThirdPartyNoticesError(Kind::unreadableTable, tablePath);
    // With exceptions turned off, malformed JSON comes back as a discarded value. That is not an
    // object, so the test below catches it along with a table of the wrong shape.
    const nlohmann::json table = nlohmann::json::parse(tableText->toStdString(), nullptr, false);
    if (!table.is_object())
        throw ThirdPartyNoticesError(Kind::unreadableTable, tablePath);

    ThirdPartyNotices notices;
    for (const auto& entry : arrayField(table, "licences")) {
        const QString where = QStringLiteral("licences");
        // The values fill the struct by position, so their order must follow its declaration.
        // Braces evaluate from left to right, so the first bad field is the one reported.
        notices.licences_.append({stringField(entry, "id", where),
                                  stringField(entry, "name", where),
                                  listField(entry, "texts", where)});
    }
    for (const auto& entry : arrayField(table, "texts")) {
        const QString where = QStringLiteral("texts");
        // The last member, content, starts empty and is filled from the named file, which is
        // looked up inside folder.
        Text text{stringField(entry, "id", where),
                  stringField(entry, "title", where),
                  stringField(entry, "file", where),
                  stringField(entry, "source", where, false),
                  stringField(entry, "paragraph", where, false),
                  stringField(entry, "lead", where, false),
                  {}};
        const std::optional<QString> content = readNoticeFile(folder + u'/' + text.file);
        // A file of nothing but whitespace counts as unreadable, since it would give a clause
        // without a licence text.
        if (!content || content->trimmed().isEmpty())
            throw ThirdPartyNoticesError(Kind::unreadableText, text.file);
        text.content = *content;
        notices.texts_.append(std::move(text));
    }
    for (const auto& entry : arrayField(table, "libraries")) {
        const QString where = QStringLiteral("libraries");
        notices.libraries_.append(
            {stringField(entry, "name", where), stringField(entry, "copyright", where),
             stringField(entry, "licence", where), stringField(entry, "note", where, false),
             listField(entry, "texts", where), listField(entry, "links", where)});
    }
    for (const auto& entry : arrayField(table, "models")) {
        const QString where = QStringLiteral("models");
        notices.models_.append(
            {stringField(entry, "name", where), stringField(entry, "source", where),
             stringField(entry, "copyright", where), stringField(entry, "licence", where),
             stringField(entry, "changes", where, false)});
    }

    // Every reference must resolve, so the notices never name a licence
    // without its text.
    for (const Licence& licence : notices.licences_) {
        // The checks wait until all four arrays are read, because licences are read before the
        // texts they refer to.
        for (const QString& id : licence.texts) {
            if (!notices.text(id))
                throw ThirdPartyNoticesError(Kind::unknownText, id);
        }
    }
    for (const Library& library : notices.libraries_) {
        if (!notices.licence(library.licence))
            throw ThirdPartyNoticesError(Kind::unknownLicence, library.licence);
        // A library may name texts of its own besides those of its licence; an empty list passes.
        for (const QString& id : library.texts) {
            if (!notices.text(id))
                throw ThirdPartyNoticesError(Kind::unknownText, id);
        }
    }
    for (const Model& model : notices.models_) {
        if (!notices.licence(model.licence))
            throw ThirdPartyNoticesError(Kind::unknownLicence, model.licence);
    }
    return notices;
}

// Loaded on first use and kept for the rest of the program. If loading fails with a notices error,
// the empty notices still give clauses() its three fixed clauses, with no licence texts after
// them.
const ThirdPartyNotices& ThirdPartyNotices::builtIn() {
    static const ThirdPartyNotices notices = [] {
        try {
            return load(QStringLiteral(":/third-party"));
        } catch (const ThirdPartyNoticesError&) {
            return ThirdPartyNotices();
        }
    }();
    return notices;
}

// The pointer leads into licences_, so it holds only while this object lives unchanged. Of two
// equal ids the first wins, and an unknown id gives null.
const ThirdPartyNotices::Licence* ThirdPartyNotices::licence(const QString& id) const {
    for (const Licence& licence : licences_) {
        if (licence.id == id)
            return &licence;
    }
    return nullptr;
}

const ThirdPartyNotices::Text* ThirdPartyNotices::text(const QString& id) const {
    for (const Text& text : texts_) {
        if (text.id == id)
            return &text;
    }
    return nullptr;
}

// Lists text ids in the order of the licences, each id once. If a used licence has text a and its
// library has b and a, the result is a, b.
QStringList ThirdPartyNotices::requiredTexts() const {
    QStringList ids;
    const auto add = [&ids](const QStringList& more) {
        for (const QString& id : more) {
            if (!ids.contains(id))
                ids.append(id);
        }
    };
    for (const Licence& licence : licences_) {
        bool used = false;
        for (const Model& model : models_)
            used = used || model.licence == licence.id;
        for (const Library& library : libraries_)
            used = used || library.licence == licence.id;
        // A licence that no model or library uses adds no text, even though the table holds it.
        if (!used)
            continue;
        add(licence.texts);
        for (const Library& library : libraries_) {
            if (library.licence == licence.id)
                add(library.texts);
        }
    }
    return ids;
}

QList<LegalDocument::Clause> ThirdPartyNotices::clauses() const {
    using Clause = LegalDocument::Clause;
    QList<Clause> clauses;
    clauses.append(Clause(std::nullopt, QStringLiteral("About these notices"), aboutBody));

    QStringList models{QStringLiteral("Model weights shipped inside the app:")};
    for (const Model& model : models_) {
        // licence() cannot give null here: load() refuses a model whose licence is unknown, and
        // empty notices have no models.
        QString line = QStringLiteral("• ") + model.name + QStringLiteral(" — ") + model.copyright +
                       QStringLiteral(". Source: ") + model.source + QStringLiteral(". Licence: ") +
                       licence(model.licence)->name + QStringLiteral(".");
        if (!model.changes.isEmpty())
            line += QStringLiteral(" Changes: ") + model.changes;
        models.append(line);
    }
    clauses.append(Clause(std::nullopt, QStringLiteral("Bundled models"),
                          models.join(QStringLiteral("\n\n"))));

    QStringList groups;
    for (const Licence& licence : licences_) {
        QStringList lines;
        for (const Library& library : libraries_) {
            if (library.licence != licence.id)
                continue;
            QString line =
                QStringLiteral("• ") + library.name + QStringLiteral(" — ") + library.copyright;
            if (!library.note.isEmpty())
                line += QStringLiteral(" (") + library.note + u')';
            lines.append(line);
        }
        // A licence heads a group only if a library uses it; one used by models alone is named in
        // the models clause.
        if (!lines.isEmpty())
            groups.append(licence.name + u':' + u'\n' + lines.join(u'\n'));
    }
    clauses.append(Clause(std::nullopt, QStringLiteral("Open-source libraries"),
                          groups.join(QStringLiteral("\n\n"))));

    for (const QString& id : requiredTexts()) {
        // The ids come from licences and libraries that load() has checked, so text() finds each
        // of them.
        const Text* licenceText = text(id);
        QString body = bodyText(licenceText->content);
        if (!licenceText->lead.isEmpty())
            body = licenceText->lead + QStringLiteral("\n\n") + body;
        clauses.append(Clause(std::nullopt, licenceText->title, body, true));
    }
    return clauses;
}

} // namespace kr
