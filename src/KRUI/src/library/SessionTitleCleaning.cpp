#include "library/SessionTitleCleaning.h"

#include <QChar>
#include <QStringList>

namespace kr::ui {

namespace {

bool isLineBreak(QChar c) {
    switch (c.unicode()) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

bool isTrimmed(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

QString cleanedSessionTitle(const QString& typed) {
    // A CR LF pair leaves an empty piece between its two breaks, which is
    // dropped like every empty piece, so it counts as one break.
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= typed.size(); ++i) {
        if (i == typed.size() || isLineBreak(typed[i])) {
            if (i > start)
                pieces.push_back(typed.mid(start, i - start));
            start = i + 1;
        }
    }
    const QString joined = pieces.join(u' ');
    qsizetype first = 0, last = joined.size();
    while (first < last && isTrimmed(joined[first]))
        ++first;
    while (last > first && isTrimmed(joined[last - 1]))
        --last;
    return joined.mid(first, last - first);
}

} // namespace kr::ui
