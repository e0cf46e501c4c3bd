#pragma once

#include <QFont>

namespace kr::ui {

// The text styles of the legal views and the consent dialog, derived from the
// body font they are shown under so they follow the desktop's font size: the
// sizes keep the proportions of a 13-point body (title 17, callout 12,
// subheadline 11, caption 10).
struct LegalTextStyles {
    static QFont title2(const QFont& body);   // semibold
    static QFont headline(const QFont& body); // semibold, body size
    static QFont subheadline(const QFont& body);
    static QFont callout(const QFont& body);
    static QFont monospacedCaption(const QFont& body);
};

} // namespace kr::ui
