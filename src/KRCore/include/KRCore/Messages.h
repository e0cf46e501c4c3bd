#pragma once

#include <QString>
#include <memory>
#include <vector>

class QTranslator;

namespace kr {

// One language's string table. Keys are the English texts; a key without an
// entry (or a language without a table, such as English) yields the key.
class MessageTable {
public:
    explicit MessageTable(const QString& languageCode);
    ~MessageTable();
    MessageTable(const MessageTable&) = delete;
    MessageTable& operator=(const MessageTable&) = delete;

    // The table of the interface language, loaded once.
    static const MessageTable& forInterface();

    QString lookup(const QString& key) const;
    QString lookup(const char* key) const { return lookup(QString::fromUtf8(key)); }
    // A counted message ("%n days"): the table's form of the key for the
    // number, chosen by the plural rules of the table's language; the key itself
    // when no table words it. Its "%n" is left as it is.
    QString lookup(const QString& key, long long count) const;
    bool isLoaded() const { return loaded_; }

private:
    std::vector<std::unique_ptr<QTranslator>> translators_;
    bool loaded_ = false;
};

// The interface-language text of a key marked for lupdate where it was written.
QString message(const QString& key);
// The same for a counted text, in the form for the number, its "%n" replaced
// by the number.
QString message(const QString& key, long long count);

} // namespace kr

// The interface's texts in the interface language. Their keys are the English
// texts, placeholders as Qt writes them: "%1", "%2" for QString::arg, "%n" for
// the count of a counted text. Written as KestrelRoom::tr("…") (or marked with
// QT_TRANSLATE_NOOP("KestrelRoom", "…") where the key is looked up later),
// every text is seen by lupdate in the "KestrelRoom" context of the string
// tables; the type is outside the namespace so that its name is that context.
struct KestrelRoom {
    // The text of `source` (UTF-8); with a count n >= 0, the form for n, its
    // "%n" replaced by n, as QCoreApplication::translate does.
    static QString tr(const char* source, const char* disambiguation = nullptr, long long n = -1);
};
