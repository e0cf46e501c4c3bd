#pragma once

#include "KRCore/Identifiers.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <mutex>
#include <unicode/uversion.h>
#include <vector>

U_NAMESPACE_BEGIN
class DateFormat;
class TimeZone;
U_NAMESPACE_END

namespace kr {

class MessageTable;

// The default titles of sessions, "Session · " followed by the start's date
// (medium style) and time (short style), in every shipped language, for one
// region and one time zone. Keeps one formatter per locale and one string
// table per language, made on first use.
class DefaultTitleCatalog {
public:
    // The title key; the English text is the key itself.
    static QString titleKey() {
        return QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Session · %1"));
    }
    // How far apart two time zones may lie for a title to be recognised after
    // the user moved between them.
    static constexpr double maxZoneShiftSeconds = 14 * 3600;

    // `region` is a region code ("DE"; empty for none), `timeZoneId` an IANA
    // time zone ("Europe/Berlin"; empty for the system's).
    DefaultTitleCatalog(QString region, QString timeZoneId);
    ~DefaultTitleCatalog();
    DefaultTitleCatalog(const DefaultTitleCatalog&) = delete;
    DefaultTitleCatalog& operator=(const DefaultTitleCatalog&) = delete;

    // The user's current region and time zone, as at the first use.
    static DefaultTitleCatalog& current();

    const QString& region() const { return region_; }
    // A shipped language code with this catalog's region: "pt-BR" in Canada
    // gives "pt-CA", "zh-Hans" without a region "zh-Hans".
    QString localeIdentifier(const QString& languageCode) const;

    // The date and time in the given BCP 47 locale, in this catalog's time zone.
    QString stamp(Date date, const QString& localeIdentifier);
    // The title in the language's string table with the stamp of the locale.
    QString title(Date date, const QString& languageCode, const QString& localeIdentifier);
    // The title in every shipped language, each with this catalog's region.
    QSet<QString> titlesInEveryLanguage(Date date);

    // Whether the title is a default title of the date written under another
    // region or time zone than this catalog's: its stamp reads back, in some
    // region of a shipped language, as the date shifted by whole quarter hours
    // (what a change of time zone does) of at most maxZoneShiftSeconds.
    bool isShiftedDefaultTitle(const QString& title, Date date);

private:
    icu::DateFormat& formatter(const QString& localeIdentifier);
    // Formatters of every region of the language whose stamps differ.
    const std::vector<std::unique_ptr<icu::DateFormat>>& parsers(const QString& languageCode);
    static const MessageTable& table(const QString& languageCode);

    QString region_;
    std::unique_ptr<icu::TimeZone> zone_;
    std::mutex mutex_;
    std::map<QString, std::unique_ptr<icu::DateFormat>> formatters_;
    std::map<QString, std::vector<std::unique_ptr<icu::DateFormat>>> parsers_;
};

} // namespace kr
