#include "KRCore/Messages.h"

#include "KRCore/InterfaceLanguage.h"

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
    QString text = MessageTable::forInterface().lookup(key, count);
    text.replace(QStringLiteral("%n"), QString::number(count));
    return text;
}

} // namespace kr

QString KestrelRoom::tr(const char* source, const char* /*disambiguation*/, long long n) {
    const QString key = QString::fromUtf8(source);
    return n < 0 ? kr::message(key) : kr::message(key, n);
}
