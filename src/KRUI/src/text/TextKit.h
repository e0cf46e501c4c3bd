#pragma once

#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QString>
#include <functional>

class QAbstractScrollArea;

namespace kr::ui::textkit {

// The pieces of the interface kit the transcript and briefing views draw with,
// taken through this one file so the views never depend on how the kit makes
// them.

// A symbol by its name ("magnifyingglass", "chevron.up", "sparkles", ...); a
// null icon when there is none.
QIcon icon(const QString& symbolName);
// The symbol drawn in one colour.
QIcon icon(const QString& symbolName, const QColor& tint);

// The capture controls' red and the shared attention orange.
QColor captureRed();
QColor permissionOrange();
// Text of lesser and of least importance under a palette.
QColor secondaryLabel(const QPalette& palette);
QColor tertiaryLabel(const QPalette& palette);

// Keeps a scroll area at the end of a growing text while the reader stays at
// the end and no search runs. `shown` is the text the area shows already:
// nothing moves until it changes. The returned function takes each new text
// and whether following is held off (a search is open, or the text is not
// live).
using NewestTextUpdate = std::function<void(const QString& text, bool isSearching)>;
NewestTextUpdate followNewest(QAbstractScrollArea* area, const QString& shown = QString());

} // namespace kr::ui::textkit
