/*
 * Chooses between a short time and a short date for a row by comparing local calendar days, and
 * formats it with ICU formatters cached under a lock.
 */
#include "librarypane/LibraryRowLabels.h"

#include "KRCore/InterfaceLanguage.h"

#include <QDateTime>
#include <map>
#include <memory>
#include <mutex>
#include <unicode/datefmt.h>
#include <unicode/locid.h>

namespace kr::ui {

namespace {

// Calendar days are compared, not elapsed hours: 23:50 and 00:10 twenty minutes later fall on
// different days.
QDate localDay(Date date) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date.unixSeconds() * 1000.0))
        .toLocalTime()
        .date();
}

} // namespace

QString leadingLabel(Date date, Date now) {
    return leadingLabel(date, now, InterfaceLanguage::locale().identifier);
}

QString leadingLabel(Date date, Date now, const QString& localeIdentifier) {
    const bool today = localDay(date) == localDay(now);
    // One formatter of each kind per locale for the life of the process: the
    // list formats every visible row at every paint.
    static std::mutex mutex;
    static std::map<std::pair<QString, bool>, std::unique_ptr<icu::DateFormat>> formatters;
    // Held through the formatting too, since threads share the cached formatter.
    const std::lock_guard lock(mutex);
    auto& formatter = formatters[{localeIdentifier, today}];
    if (!formatter) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale locale = icu::Locale::forLanguageTag(localeIdentifier.toStdString(), status);
        if (U_FAILURE(status))
            locale = icu::Locale::getRoot();
        formatter.reset(today
                            ? icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale)
                            : icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
    }
    // The null entry stays in the map, so the next call tries to create it again.
    if (!formatter)
        return {};
    icu::UnicodeString out;
    formatter->format(date.unixSeconds() * 1000.0, out);
    // Copies by explicit length, as ICU's UTF-16 buffer need not end in a null.
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

} // namespace kr::ui
