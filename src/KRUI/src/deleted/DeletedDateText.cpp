#include "deleted/DeletedDateText.h"

#include "KRCore/InterfaceLanguage.h"

#include <map>
#include <memory>
#include <mutex>
#include <unicode/datefmt.h>
#include <unicode/locid.h>

namespace kr::ui {

QString deletedDateText(Date date) {
    return deletedDateText(date, InterfaceLanguage::locale().identifier);
}

QString deletedDateText(Date date, const QString& localeIdentifier) {
    // One formatter per locale for the life of the process; ICU formatters are
    // costly to make and the table formats every row.
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<icu::DateFormat>> formatters;
    const std::lock_guard lock(mutex);
    auto& formatter = formatters[localeIdentifier];
    if (!formatter) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale locale = icu::Locale::forLanguageTag(localeIdentifier.toStdString(), status);
        if (U_FAILURE(status))
            locale = icu::Locale::getRoot();
        formatter.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMediumRelative,
                                                                icu::DateFormat::kShort, locale));
        // A cell stands on its own: "Today", not "today".
        if (formatter) {
            status = U_ZERO_ERROR;
            formatter->setContext(UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE, status);
        }
    }
    if (!formatter)
        return {};
    icu::UnicodeString out;
    formatter->format(date.unixSeconds() * 1000.0, out);
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

} // namespace kr::ui
