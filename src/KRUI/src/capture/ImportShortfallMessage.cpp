/*
 * Turns the two durations of an incomplete import into one translated sentence, with or without an
 * expected length.
 */
#include "capture/ImportShortfallMessage.h"

#include <algorithm>
#include <cmath>

namespace kr::ui {

QString importShortfallMessage(double importedSeconds, std::optional<double> expectedSeconds,
                               const MessageTable& table) {
    // NaN and the infinities become 0 before the integer cast, which is undefined for them;
    // negative counts are raised to 0 too.
    const double imported = std::isfinite(importedSeconds) ? std::max(importedSeconds, 0.0) : 0.0;
    const auto whole = static_cast<long long>(std::floor(imported));
    if (!expectedSeconds || !std::isfinite(*expectedSeconds))
        return table
            .lookup(QStringLiteral(
                QT_TRANSLATE_NOOP("KestrelRoom", "The file ended early: %1 s imported.")))
            .arg(QString::number(whole));
    // Rounded, but always more than what was imported: "60 s of 60 s" would
    // read as nothing missing.
    const auto of = std::max(static_cast<long long>(std::llround(*expectedSeconds)), whole + 1);
    // With 60.2 s of 60.4 s, both numbers come to 60, so the second is shown as 61.
    return table
        .lookup(QStringLiteral(
            QT_TRANSLATE_NOOP("KestrelRoom", "The file ended early: %1 s of %2 s imported.")))
        .arg(QString::number(whole), QString::number(of));
}

} // namespace kr::ui
