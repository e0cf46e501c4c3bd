/*
 * Composes default titles from a translated pattern and a date stamp, and recognises such a title
 * when its stamp was written in another time zone. title() looks up the pattern for a language and
 * puts ICU's medium date and short time where "%1" stands. isShiftedDefaultTitle() goes the other
 * way: it cuts the stamp out of a title, parses it with each parser kept for the language and
 * measures how far it lies from the given date. Formatters and parsers are built on first use,
 * take the zone set at construction, and are used under mutex_.
 */
#include "KRDocuments/DefaultTitleCatalog.h"

#include "KRCore/InterfaceLanguage.h"
#include "KRCore/Messages.h"

#include <QLocale>
#include <cmath>
#include <set>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace kr {

namespace {

icu::UnicodeString toIcu(const QString& s) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(s.utf16()),
                              static_cast<int32_t>(s.size()));
}

// The length is passed along because ICU's buffer need not end in a null character.
QString fromIcu(const icu::UnicodeString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

// ICU counts in milliseconds: 1.5 seconds become 1500.
UDate toUDate(Date date) {
    return date.unixSeconds() * 1000.0;
}

// The language part of a shipped code: "pt-BR" names Portuguese, its region
// only says which table serves it.
QString languagePart(const QString& code) {
    return code == u"pt-BR" ? QStringLiteral("pt") : code;
}

// Language and script that ICU's locales must have to belong to a code.
struct Belonging {
    std::string language;
    std::string script;
};

Belonging belongingOf(const QString& code) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale l = icu::Locale::forLanguageTag(languagePart(code).toStdString(), status);
    // Fills in the script a bare code leaves out, so "pt" gets "Latn" and can be compared with
    // ICU's own locales.
    l.addLikelySubtags(status);
    return {l.getLanguage(), l.getScript()};
}

} // namespace

// An empty id means the system's zone as it is at this moment; a later change of the system zone
// is not followed.
DefaultTitleCatalog::DefaultTitleCatalog(QString region, QString timeZoneId)
    : region_(std::move(region)),
      zone_(timeZoneId.isEmpty() ? icu::TimeZone::createDefault()
                                 : icu::TimeZone::createTimeZone(toIcu(timeZoneId))) {}

DefaultTitleCatalog::~DefaultTitleCatalog() = default;

DefaultTitleCatalog& DefaultTitleCatalog::current() {
    // The lambda's result is constructed directly in the static, once, even if several threads
    // arrive together. Region and zone are therefore read at the first call only.
    static DefaultTitleCatalog catalog = [] {
        const QLocale system = QLocale::system();
        const QString region =
            system.language() == QLocale::C || system.territory() == QLocale::AnyTerritory
                ? QString()
                : QLocale::territoryToCode(system.territory());
        return DefaultTitleCatalog(region, QString());
    }();
    return catalog;
}

// With region "CH", "de" gives "de-CH" and "pt-BR" gives "pt-CH"; without a region the bare
// language remains.
QString DefaultTitleCatalog::localeIdentifier(const QString& languageCode) const {
    const QString language = languagePart(languageCode);
    return region_.isEmpty() ? language : language + u'-' + region_;
}

const MessageTable& DefaultTitleCatalog::table(const QString& languageCode) {
    // One table per shipped language for the life of the process.
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<MessageTable>> tables;
    const std::lock_guard lock(mutex);
    // Entries are never removed, so a returned reference stays valid after the lock is released.
    auto& slot = tables[languageCode];
    if (!slot)
        slot = std::make_unique<MessageTable>(languageCode);
    return *slot;
}

// The caller must hold mutex_, as stamp() does. A tag that ICU can't read falls back to the root
// locale.
icu::DateFormat& DefaultTitleCatalog::formatter(const QString& localeIdentifier) {
    auto& slot = formatters_[localeIdentifier];
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale =
            icu::Locale::forLanguageTag(localeIdentifier.toStdString(), status);
        slot.reset(icu::DateFormat::createDateTimeInstance(
            icu::DateFormat::kMedium, icu::DateFormat::kShort,
            U_SUCCESS(status) ? locale : icu::Locale::getRoot()));
        slot->setTimeZone(*zone_);
    }
    return *slot;
}

QString DefaultTitleCatalog::stamp(Date date, const QString& localeIdentifier) {
    const std::lock_guard lock(mutex_);
    icu::UnicodeString out;
    formatter(localeIdentifier).format(toUDate(date), out);
    return fromIcu(out);
}

QString DefaultTitleCatalog::title(Date date, const QString& languageCode,
                                   const QString& localeIdentifier) {
    QString text = table(languageCode).lookup(titleKey());
    const qsizetype at = text.indexOf(QStringLiteral("%1"));
    const QString stamped = stamp(date, localeIdentifier);
    // Only the first "%1" is replaced; a pattern without one is returned unchanged.
    return at < 0 ? text : text.replace(at, 2, stamped);
}

QSet<QString> DefaultTitleCatalog::titlesInEveryLanguage(Date date) {
    QSet<QString> titles;
    for (const QString& code : InterfaceLanguage::shippedCodes())
        titles.insert(title(date, code, localeIdentifier(code)));
    return titles;
}

// The caller must hold mutex_. The list is built once per language, with the locale of the user's
// own region first.
const std::vector<std::unique_ptr<icu::DateFormat>>&
DefaultTitleCatalog::parsers(const QString& languageCode) {
    auto found = parsers_.find(languageCode);
    if (found != parsers_.end())
        return found->second;
    auto& list = parsers_[languageCode];
    // A stamp was written in the language with some region: either a region
    // with data of its own for the language (one of ICU's locales), or one
    // that only brings its hour cycle or calendar, which these regions cover
    // between them.
    static const char* const representatives[] = {"US", "GB", "DE", "FR", "ES", "MX", "BR", "CA",
                                                  "AU", "IN", "JP", "KR", "CN", "TW", "HK", "SG",
                                                  "CH", "TH", "EG", "SA", "IR", "AF", "PH"};
    // Language alone is not enough: simplified and traditional Chinese share "zh" and differ only
    // in script.
    const Belonging wanted = belongingOf(languageCode);
    const QString language = languagePart(languageCode);
    std::vector<icu::Locale> candidates;
    const auto addTag = [&](const QString& tag) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale l = icu::Locale::forLanguageTag(tag.toStdString(), status);
        if (U_SUCCESS(status))
            candidates.push_back(l);
    };
    addTag(localeIdentifier(languageCode));
    for (const char* region : representatives)
        addTag(language + u'-' + QLatin1String(region));
    int32_t count = 0;
    const icu::Locale* available = icu::Locale::getAvailableLocales(count);
    for (int32_t i = 0; i < count; ++i) {
        if (wanted.language != available[i].getLanguage())
            continue;
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale likely = available[i];
        likely.addLikelySubtags(status);
        if (U_SUCCESS(status) && wanted.script == likely.getScript())
            candidates.push_back(available[i]);
    }
    // Locales that write a date alike need one parser between them.
    const UDate probe = 1.7e12;
    // Keyed by the text each locale writes for the probe, 14 November 2023, 22:13 UTC. The first
    // locale with a given text keeps its parser.
    std::set<std::u16string> seen;
    for (const icu::Locale& locale : candidates) {
        std::unique_ptr<icu::DateFormat> f(icu::DateFormat::createDateTimeInstance(
            icu::DateFormat::kMedium, icu::DateFormat::kShort, locale));
        if (!f)
            continue;
        f->setTimeZone(*zone_);
        // Strict parsing refuses a 32nd of the month instead of rolling it into the next month.
        f->setLenient(false);
        icu::UnicodeString sample;
        f->format(probe, sample);
        if (seen.insert(std::u16string(sample.getBuffer(), static_cast<size_t>(sample.length())))
                .second)
            list.push_back(std::move(f));
    }
    return list;
}

bool DefaultTitleCatalog::isShiftedDefaultTitle(const QString& title, Date date) {
    // The title may have been written while another interface language was in use, so each one is
    // tried.
    for (const QString& code : InterfaceLanguage::shippedCodes()) {
        const QString key = table(code).lookup(titleKey());
        const qsizetype at = key.indexOf(QStringLiteral("%1"));
        if (at < 0)
            continue;
        const QString prefix = key.left(at), suffix = key.mid(at + 2);
        // The size test also keeps prefix and suffix from overlapping: with "ab" and "ba", the
        // title "aba" passes both text tests but is too short at 3 <= 4.
        if (title.size() <= prefix.size() + suffix.size() || !title.startsWith(prefix) ||
            !title.endsWith(suffix))
            continue;
        const icu::UnicodeString stampText =
            toIcu(title.mid(prefix.size(), title.size() - prefix.size() - suffix.size()));
        const std::lock_guard lock(mutex_);
        for (const auto& parser : parsers(code)) {
            icu::ParsePosition position(0);
            const UDate parsed = parser->parse(stampText, position);
            // The parser has to consume the stamp to its last character.
            if (position.getErrorIndex() >= 0 || position.getIndex() != stampText.length())
                continue;
            // Only the very text the locale writes counts, not one the parser
            // tolerates (extra spaces and the like).
            icu::UnicodeString again;
            parser->format(parsed, again);
            if (again != stampText)
                continue;
            // The stamp shows the start cut to the minute in the old zone; read
            // in this zone it lies off by the difference of the two zones'
            // offsets, whole quarter hours.
            const double secondsIntoMinute = std::fmod(date.unixSeconds(), 60.0);
            // Adding the seconds back undoes the cut to the minute. For a date at 125 s, a zone
            // one hour ahead shows 3720 s: 3720 - 125 + 5 = 3600, four quarters. Before 1970 fmod
            // is negative, so -10 becomes 50.
            const double shift =
                parsed / 1000.0 - date.unixSeconds() +
                (secondsIntoMinute < 0 ? secondsIntoMinute + 60 : secondsIntoMinute);
            const double quarters = std::round(shift / 900.0);
            // Half a second absorbs floating-point error. A shift of zero passes too.
            if (std::abs(shift - quarters * 900.0) < 0.5 && std::abs(shift) <= maxZoneShiftSeconds)
                return true;
        }
    }
    return false;
}

} // namespace kr
