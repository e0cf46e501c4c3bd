#pragma once

#include <QString>
#include <initializer_list>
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
    // A counted message ("%lld days"): the table's form of the key for the
    // number, chosen by the plural rules of the table's language; the key itself
    // when no table words it. Its "%lld" is left for formatted().
    QString lookup(const QString& key, long long count) const;
    bool isLoaded() const { return loaded_; }

private:
    std::vector<std::unique_ptr<QTranslator>> translators_;
    bool loaded_ = false;
};

// A message in the interface language.
QString message(const QString& key);
// A counted message in the interface language, in the form for the number,
// with its "%lld" still to be filled.
QString message(const QString& key, long long count);

// Fills a message's "%@" (text) and "%lld" (whole number) placeholders in order,
// or by position where a translation writes "%2$@"; "%%" is a percent sign.
QString formatted(const QString& pattern, std::initializer_list<QString> values);

} // namespace kr
