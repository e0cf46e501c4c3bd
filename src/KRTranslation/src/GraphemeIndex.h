#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace kr::translation {

// A text with the UTF-16 offsets of its user-perceived characters, so that
// character positions convert to offsets in constant time. A live transcript
// grows at its end, so update() keeps the boundaries of the common beginning and
// segments only the changed tail again.
class GraphemeIndex {
public:
    GraphemeIndex() = default;
    explicit GraphemeIndex(const QString& text) { update(text); }

    const QString& text() const { return text_; }
    qsizetype count() const { return static_cast<qsizetype>(bounds_.size()) - 1; }

    // The UTF-16 offset of character position p, clamped to 0 ... count().
    qsizetype offset(qsizetype p) const;
    // The characters from a up to b (clamped).
    QString slice(qsizetype a, qsizetype b) const;
    QStringView character(qsizetype i) const;
    // Whether the text, read from character position p, begins with s and s
    // ends on a character boundary of the text.
    bool hasAt(qsizetype p, const QString& s) const;

    void update(const QString& text);

private:
    QString text_;
    std::vector<qsizetype> bounds_{0};
};

} // namespace kr::translation
