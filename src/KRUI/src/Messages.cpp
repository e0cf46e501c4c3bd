#include "KRUI/Messages.h"

#include "KRUI/InterfaceLanguage.h"

#include <QDir>
#include <QTranslator>

namespace kr::ui {

namespace {
// Every message lives in one context of the string tables.
constexpr const char* context = "KestrelRoom";
} // namespace

// Each area of the interface keeps its own table per language
// (":/translations/kestrelroom[_<area>]_<code>.qm"), so that one language is the
// union of every table whose name ends in its code.
MessageTable::MessageTable(const QString& languageCode) {
    if (languageCode == u"en")
        return;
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

QString message(const QString& key) {
    return MessageTable::forInterface().lookup(key);
}

} // namespace kr::ui
