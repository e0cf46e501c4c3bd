#include "KRDocuments/Messages.h"

#include "KRDocuments/InterfaceLanguage.h"

#include <QDir>
#include <QTranslator>
#include <algorithm>
#include <vector>

namespace kr {

namespace {
// Every message lives in one context of the string tables.
constexpr const char* context = "KestrelRoom";
} // namespace

// Each area of the interface keeps its own table per language
// (":/translations/kestrelroom[_<area>]_<code>.qm"), so that one language is the
// union of every table whose name ends in its code.
//
// English needs no table for its plain texts (they are the keys), but it has one
// for the plural forms of counted texts ("1 day", "2 days").
MessageTable::MessageTable(const QString& languageCode) {
    const QString suffix = QLatin1Char('_') + languageCode + QStringLiteral(".qm");
    const QDir folder(QStringLiteral(":/translations"));
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        if (!name.startsWith(QStringLiteral("kestrelroom")) || !name.endsWith(suffix))
            continue;
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(folder.filePath(name)))
            translators_.push_back(std::move(translator));
    }
    loaded_ = !translators_.empty();
}

MessageTable::~MessageTable() = default;

const MessageTable& MessageTable::forInterface() {
    static const MessageTable table(InterfaceLanguage::code());
    return table;
}

QString MessageTable::lookup(const QString& key) const {
    if (!loaded_)
        return key;
    const QByteArray source = key.toUtf8();
    for (const auto& translator : translators_) {
        const QString text = translator->translate(context, source.constData());
        if (!text.isEmpty())
            return text;
    }
    return key;
}

QString MessageTable::lookup(const QString& key, long long count) const {
    if (!loaded_)
        return key;
    const QByteArray source = key.toUtf8();
    // Plural rules only need the number's size class; anything beyond int
    // behaves as a large number does.
    const int n = static_cast<int>(std::clamp<long long>(count, 0, 1'000'000'000));
    for (const auto& translator : translators_) {
        QString text = translator->translate(context, source.constData(), nullptr, n);
        // A text without plural forms is only found when asked without a count.
        if (text.isEmpty())
            text = translator->translate(context, source.constData());
        if (!text.isEmpty())
            return text;
    }
    return key;
}

QString message(const QString& key) {
    return MessageTable::forInterface().lookup(key);
}

QString message(const QString& key, long long count) {
    return MessageTable::forInterface().lookup(key, count);
}

// Fills a message's "%@" (text) and "%lld" (whole number) placeholders in order,
// or by position where a translation writes "%2$@"; "%%" is a percent sign.
QString formatted(const QString& pattern, std::initializer_list<QString> values) {
    const std::vector<QString> args(values);
    QString out;
    size_t next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != u'%' || i + 1 >= pattern.size()) {
            out += pattern[i];
            continue;
        }
        if (pattern[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        size_t index = next;
        qsizetype digitsEnd = j;
        while (digitsEnd < pattern.size() && pattern[digitsEnd].isDigit())
            ++digitsEnd;
        const bool positional =
            digitsEnd > j && digitsEnd < pattern.size() && pattern[digitsEnd] == u'$';
        if (positional) {
            index = pattern.mid(j, digitsEnd - j).toULongLong() - 1;
            j = digitsEnd + 1;
        }
        qsizetype length = 0;
        if (QStringView(pattern).mid(j).startsWith(u"@"))
            length = 1;
        else if (QStringView(pattern).mid(j).startsWith(u"lld"))
            length = 3;
        if (length == 0 || index >= args.size()) {
            out += pattern[i];
            continue;
        }
        out += args[index];
        if (!positional)
            ++next;
        i = j + length - 1;
    }
    return out;
}

} // namespace kr
