#include "text/TextKit.h"

#include "kit/FollowsNewestText.h"
#include "kit/Icons.h"
#include "kit/Palette.h"

#include <QAbstractScrollArea>
#include <QPointer>

namespace kr::ui::textkit {

QIcon icon(const QString& symbolName) {
    return Icons::get(symbolName);
}

QIcon icon(const QString& symbolName, const QColor& tint) {
    return Icons::get(symbolName, tint);
}

QColor captureRed() {
    return Palette::captureRed();
}

QColor permissionOrange() {
    return Palette::permissionOrange();
}

QColor secondaryLabel(const QPalette& palette) {
    return Palette::secondaryLabel(palette);
}

QColor tertiaryLabel(const QPalette& palette) {
    return Palette::tertiaryLabel(palette);
}

NewestTextUpdate followNewest(QAbstractScrollArea* area, const QString& shown) {
    if (!area)
        return [](const QString&, bool) {};
    // The helper is a child of the area, so it lives exactly as long as the
    // view it follows; the returned function outliving it does nothing.
    QPointer<FollowsNewestText> follow = new FollowsNewestText(area, shown);
    return [follow](const QString& text, bool isSearching) {
        if (follow)
            follow->update(text, isSearching);
    };
}

} // namespace kr::ui::textkit
