#include "GraphemeIndex.h"

#include "KRCore/TextServices.h"

#include <algorithm>

namespace kr::translation {

qsizetype GraphemeIndex::offset(qsizetype p) const {
    return bounds_[static_cast<size_t>(std::clamp<qsizetype>(p, 0, count()))];
}

QString GraphemeIndex::slice(qsizetype a, qsizetype b) const {
    const qsizetype from = offset(a);
    const qsizetype to = offset(b);
    return to > from ? text_.mid(from, to - from) : QString();
}

QStringView GraphemeIndex::character(qsizetype i) const {
    const qsizetype from = offset(i);
    return QStringView(text_).mid(from, offset(i + 1) - from);
}

bool GraphemeIndex::hasAt(qsizetype p, const QString& s) const {
    if (p < 0 || p > count())
        return false;
    const qsizetype from = offset(p);
    if (QStringView(text_).mid(from, s.size()) != s)
        return false;
    return std::binary_search(bounds_.begin(), bounds_.end(), from + s.size());
}

void GraphemeIndex::update(const QString& text) {
    if (text.isSharedWith(text_) || text == text_) {
        text_ = text;
        return;
    }
    const char16_t* oldData = reinterpret_cast<const char16_t*>(text_.utf16());
    const char16_t* newData = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype shorter = std::min(text_.size(), text.size());
    const qsizetype common =
        std::mismatch(oldData, oldData + shorter, newData, newData + shorter).first - oldData;
    // The character that holds the last common unit may grow (a combining mark
    // appended to it), so segmentation restarts where that character starts.
    auto keep = std::lower_bound(bounds_.begin(), bounds_.end(), common);
    if (keep != bounds_.begin())
        --keep;
    const qsizetype restart = *keep;
    bounds_.erase(keep + 1, bounds_.end());
    text_ = text;
    const std::vector<qsizetype> tail = text::graphemeBoundaries(text_.mid(restart));
    // No exact reserve here: a live transcript grows by a little on every
    // update, and a capacity that only just fits would move every boundary of
    // hours of text on each one; push_back grows the storage geometrically.
    for (size_t i = 1; i < tail.size(); ++i)
        bounds_.push_back(restart + tail[i]);
}

} // namespace kr::translation
