#pragma once

#include "KRDocuments/LegalDocument.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace kr {

// Why the table behind the notices could not be read.
class ThirdPartyNoticesError : public std::runtime_error {
public:
    enum class Kind {
        unreadableTable, // the table file is missing or not the expected JSON
        unknownLicence,  // a library or model names a licence the table lacks
        unknownText,     // a licence or library names a text the table lacks
        unreadableText,  // a licence text file is missing or not UTF-8
    };
    ThirdPartyNoticesError(Kind kind, const QString& subject);
    Kind kind() const { return kind_; }
    // The id or file the fault is about.
    QString subject() const { return subject_; }

private:
    Kind kind_;
    QString subject_;
};

// The third-party notices, generated from one table in the repository
// (resources/legal/third-party.json with the licence texts beside it, embedded
// under ":/third-party"): the libraries the application links and the model
// families it loads, grouped by licence, followed by every licence text those
// licences need.
class ThirdPartyNotices {
public:
    struct Licence {
        QString id;
        QString name;
        // The texts every component under this licence needs.
        QStringList texts;
    };
    struct Text {
        QString id;
        QString title;
        QString file;
        // Where the text was taken from on a Debian system, and the licence
        // paragraph of that copyright file when it is one (empty: the whole
        // file, verbatim).
        QString source;
        QString paragraph;
        // Shown before the text, inside the same clause.
        QString lead;
        QString content;
    };
    struct Library {
        QString name;
        QString copyright;
        QString licence;
        QString note;
        // Texts this library needs beyond its licence's own (a BSD text with
        // its holders' names).
        QStringList texts;
        // The names the build finds it by (find_package, pkg-config or
        // find_library).
        QStringList links;
    };
    struct Model {
        QString name;
        QString source;
        QString copyright;
        QString licence;
        QString changes;
    };

    // Reads "third-party.json" and the texts it names from `folder`; throws
    // ThirdPartyNoticesError.
    static ThirdPartyNotices load(const QString& folder);
    // The embedded table; without one (a broken build) the notices hold only
    // their fixed clauses.
    static const ThirdPartyNotices& builtIn();
    // The repository file the notices are generated from.
    static QString sourcePath();

    const QList<Licence>& licences() const { return licences_; }
    const QList<Text>& texts() const { return texts_; }
    const QList<Library>& libraries() const { return libraries_; }
    const QList<Model>& models() const { return models_; }

    // The document's clauses: what these notices are, the bundled models, the
    // libraries by licence, then one monospaced clause per licence text.
    QList<LegalDocument::Clause> clauses() const;
    // The ids of the licence texts the clauses reproduce, in order.
    QStringList requiredTexts() const;

private:
    const Licence* licence(const QString& id) const;
    const Text* text(const QString& id) const;

    QList<Licence> licences_;
    QList<Text> texts_;
    QList<Library> libraries_;
    QList<Model> models_;
};

} // namespace kr
