#include "KRUI/Messages.h"

#include "KRUI/InterfaceLanguage.h"

#include <QTranslator>

namespace kr::ui {

namespace {
// Every message lives in one context of the string tables.
constexpr const char* context = "KestrelRoom";
} // namespace

MessageTable::MessageTable(const QString& languageCode)
    : translator_(std::make_unique<QTranslator>()) {
    if (languageCode != u"en")
        loaded_ = translator_->load(QStringLiteral(":/translations/kestrelroom_") + languageCode +
                                    QStringLiteral(".qm"));
}

MessageTable::~MessageTable() = default;

const MessageTable& MessageTable::forInterface() {
    static const MessageTable table(InterfaceLanguage::code());
    return table;
}

QString MessageTable::lookup(const QString& key) const {
    if (!loaded_)
        return key;
    const QString text = translator_->translate(context, key.toUtf8().constData());
    return text.isEmpty() ? key : text;
}

QString message(const QString& key) {
    return MessageTable::forInterface().lookup(key);
}

} // namespace kr::ui
