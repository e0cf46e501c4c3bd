/*
 * Turns enum values, raw audio source names, language tags and percentages into text for the
 * reader. The short overloads fetch the interface's message table or locale and pass it to the
 * full ones, which do the work. Fixed words go through the table, while language names and
 * percentages come from ICU, with a fallback wherever ICU reports an error.
 */
#include "KRUI/DisplayNames.h"

#include <memory>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

namespace kr::ui {

namespace {
QString fromIcu(const icu::UnicodeString& u) {
    // Both types hold UTF-16 units, so the buffer is copied as it is. The length is passed because
    // ICU's buffer need not end in a null.
    return QString(reinterpret_cast<const QChar*>(u.getBuffer()), u.length());
}

icu::Locale icuLocale(const QString& identifier) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale l = icu::Locale::forLanguageTag(identifier.toStdString(), status);
    // A locale tag that ICU can't parse gives English names, not an error.
    return U_SUCCESS(status) ? l : icu::Locale::getEnglish();
}

// The display name of a language tag, or empty when the locale knows no name
// for its language (ICU then answers with the code itself).
QString knownDisplayName(const QString& tag, const icu::Locale& display) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale l = icu::Locale::forLanguageTag(tag.toStdString(), status);
    // A tag can parse and still carry no language, as "und" does.
    if (U_FAILURE(status) || l.isBogus() || !*l.getLanguage())
        return {};
    icu::UnicodeString language;
    l.getDisplayLanguage(display, language);
    // For an unknown language such as "xx" ICU returns "xx". That is treated as no name, so that
    // the caller can try its next fallback. Case is ignored because only the letters matter.
    if (fromIcu(language).compare(QString::fromLatin1(l.getLanguage()), Qt::CaseInsensitive) == 0)
        return {};
    // The test above looks at the language alone; the name returned also covers script and region.
    icu::UnicodeString whole;
    l.getDisplayName(display, whole);
    return fromIcu(whole);
}
} // namespace

QString name(RecordingType type) {
    return name(type, MessageTable::forInterface());
}

QString name(RecordingType type, const MessageTable& table) {
    switch (type) {
    case RecordingType::meeting:
        return table.lookup(QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Meeting")));
    case RecordingType::lecture:
        return table.lookup(QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Lecture")));
    case RecordingType::interview:
        return table.lookup(QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Interview")));
    case RecordingType::other:
        return table.lookup(QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Other")));
    }
    // Reached only by a value outside the four enumerators.
    return {};
}

QString audioSourceName(const QString& rawValue) {
    return audioSourceName(rawValue, MessageTable::forInterface());
}

QString audioSourceName(const QString& rawValue, const MessageTable& table) {
    if (rawValue == u"microphone")
        return table.lookup(QStringLiteral("Microphone"));
    return table.lookup(QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "System Audio")));
}

QString name(const TranslationLanguage& language) {
    return name(language, MessageTable::forInterface(), InterfaceLanguage::locale());
}

QString name(const TranslationLanguage& language, const MessageTable& table,
             const InterfaceLocale& locale) {
    // Must come first: automatic detection is worded by the table and isn't looked up as a
    // language tag.
    if (language.isAuto())
        return table.lookup(QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Auto-detect")));
    const icu::Locale display = icuLocale(locale.identifier);
    QString n = knownDisplayName(language.identifier(), display);
    // ICU may reject a whole tag whose first part it knows; for "de-AT" this second try asks for
    // "de". A tag without a hyphen is just tried again with the same result.
    if (n.isEmpty())
        n = knownDisplayName(language.identifier().section(u'-', 0, 0), display);
    return n.isEmpty() ? language.identifier() : n;
}

QString percentInInterface(double percent) {
    return percentIn(percent, InterfaceLanguage::locale());
}

QString percentIn(double percent, const InterfaceLocale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createPercentInstance(icuLocale(locale.identifier), status));
    // Without a formatter the number is rounded and gets a plain sign, so 41.6 reads "42%" in any
    // locale.
    if (U_FAILURE(status) || !format)
        return QString::number(qRound(percent)) + u'%';
    format->setMaximumFractionDigits(0);
    icu::UnicodeString out;
    // ICU's percent style multiplies by 100, so 42 goes in as 0.42.
    format->format(percent / 100.0, out);
    return fromIcu(out);
}

} // namespace kr::ui
