/*
 * Compares titles with an ICU collator, built once per object and then only read. If no collator
 * can be made, or a comparison fails, compare() falls back to Qt's case-insensitive comparison, so
 * it always gives an order.
 */
#include "deleted/TitleCollator.h"

#include "KRCore/InterfaceLanguage.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

namespace kr::ui {

TitleCollator::TitleCollator(const QString& localeIdentifier) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(localeIdentifier.toStdString(), status);
    if (U_FAILURE(status))
        locale = icu::Locale::getRoot();
    // ICU calls return at once when handed a status that already holds a failure, so it is reset
    // before each one.
    status = U_ZERO_ERROR;
    collator_.reset(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator_) {
        status = U_ZERO_ERROR;
        collator_.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    if (!collator_)
        return;
    status = U_ZERO_ERROR;
    collator_->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    status = U_ZERO_ERROR;
    // Secondary strength ignores case but still tells accents apart: "Café" equals "café" and
    // differs from "cafe".
    collator_->setStrength(icu::Collator::SECONDARY);
}

TitleCollator::~TitleCollator() = default;

const TitleCollator& TitleCollator::forInterface() {
    // The locale is read at the first call only; a later language change doesn't reach this
    // collator.
    static const TitleCollator collator(InterfaceLanguage::locale().identifier);
    return collator;
}

int TitleCollator::compare(const QString& a, const QString& b) const {
    if (!collator_)
        return QString::compare(a, b, Qt::CaseInsensitive);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = collator_->compare(
        reinterpret_cast<const UChar*>(a.utf16()), static_cast<int32_t>(a.size()),
        reinterpret_cast<const UChar*>(b.utf16()), static_cast<int32_t>(b.size()), status);
    if (U_FAILURE(status))
        return QString::compare(a, b, Qt::CaseInsensitive);
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

} // namespace kr::ui
